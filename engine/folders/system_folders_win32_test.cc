#include "engine/folders/system_folders_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "core/folders/dir_paths.h"
#include "engine/registry/owned_key.h"

namespace vantrell {
namespace {

// A registry value as stored: its type and raw bytes.
struct RawValue {
  DWORD type = REG_SZ;
  std::string data;
};

RawValue Sz(const std::string& text) { return {REG_SZ, text + '\0'}; }

// Saves the values it is told to change and puts every one back when destroyed, deleting those
// that were absent and the key itself when it did not exist.
class RegistryValues {
 public:
  RegistryValues(HKEY root, const char* subkey) : root_(root), subkey_(subkey) {
    DWORD disposition = 0;
    key_ = CreateRegistryKey(root, subkey, KEY_ALL_ACCESS, 0, &disposition);
    EXPECT_TRUE(key_) << subkey;
    created_ = disposition == REG_CREATED_NEW_KEY;
  }
  RegistryValues(const RegistryValues&) = delete;
  RegistryValues& operator=(const RegistryValues&) = delete;

  ~RegistryValues() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) Write(it->first, it->second);
    key_.Reset();
    if (created_) RegDeleteKeyA(root_, subkey_.c_str());
  }

  // Sets `name` to `value`, or deletes it for nullopt.
  void Set(const std::string& name, const std::optional<RawValue>& value) {
    saved_.emplace_back(name, Read(key_.get(), name));
    Write(name, value);
  }

  static std::optional<RawValue> Read(HKEY key, const std::string& name) {
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    std::string data(size, '\0');
    RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                     &size);
    data.resize(size);
    return RawValue{type, data};
  }

 private:
  void Write(const std::string& name, const std::optional<RawValue>& value) {
    if (value) {
      ASSERT_EQ(RegSetValueExA(key_.get(), name.c_str(), 0, value->type,
                               reinterpret_cast<const BYTE*>(value->data.data()),
                               static_cast<DWORD>(value->data.size())),
                ERROR_SUCCESS)
          << name;
    } else {
      LONG result = RegDeleteValueA(key_.get(), name.c_str());
      ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << name;
    }
  }

  HKEY root_;
  std::string subkey_;
  OwnedKey key_;
  bool created_ = false;
  std::vector<std::pair<std::string, std::optional<RawValue>>> saved_;
};

const char* const kCurrentVersionNames[] = {"ProgramFilesDir", "CommonFilesDir"};
const char* const kShellFolderNames[] = {"Start Menu", "Programs", "Startup", "Desktop", "SendTo"};

// Snapshot of every value the tests touch, to see that they leave the registry as it was.
std::vector<std::optional<RawValue>> Snapshot() {
  std::vector<std::optional<RawValue>> values;
  if (OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kCurrentVersionKey, KEY_QUERY_VALUE)) {
    for (const char* name : kCurrentVersionNames) values.push_back(RegistryValues::Read(key.get(), name));
  }
  if (OwnedKey key = OpenRegistryKey(HKEY_CURRENT_USER, kShellFoldersKey, KEY_QUERY_VALUE)) {
    for (const char* name : kShellFolderNames) values.push_back(RegistryValues::Read(key.get(), name));
  }
  return values;
}

bool operator==(const RawValue& a, const RawValue& b) {
  return a.type == b.type && a.data == b.data;
}

std::string Windows() {
  char buffer[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(buffer, sizeof buffer);
  return RemoveBackslash(buffer);
}

TEST(SystemFoldersWin32Test, DirectoriesFromTheSystem) {
  char windows[MAX_PATH + 1] = {}, system[MAX_PATH + 1] = {};
  ASSERT_NE(GetWindowsDirectoryA(windows, sizeof windows), 0u);
  ASSERT_NE(GetSystemDirectoryA(system, sizeof system), 0u);
  Win32SystemFolderSource source;
  EXPECT_EQ(source.WindowsDirectory(), windows);
  EXPECT_EQ(source.SystemDirectory(), system);

  SystemFolders f = ReadSystemFoldersFromWindows();
  EXPECT_EQ(f.WindowsFolder, RemoveBackslash(windows));
  EXPECT_EQ(f.SystemFolder, RemoveBackslash(system));
  EXPECT_EQ(f.WininitPath, f.WindowsFolder + "\\WININIT.INI");
  EXPECT_NE(f.WindowsFolder.back(), '\\');
}

TEST(SystemFoldersWin32Test, KeyThatDoesNotOpen) {
  Win32SystemFolderSource source;
  EXPECT_EQ(
      source.OpenKey(RegistryHive::CurrentUser, "Software\\Mirelda\\No Such Key Here"),
      nullptr);
}

TEST(SystemFoldersWin32Test, AbsentValueDoesNotCount) {
  RegistryValues values(HKEY_CURRENT_USER, kShellFoldersKey);
  values.Set("Desktop", std::nullopt);
  Win32SystemFolderSource source;
  auto key = source.OpenKey(RegistryHive::CurrentUser, kShellFoldersKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->QueryValue("Desktop"), "");
}

struct QueryCase {
  const char* name;
  RawValue value;
  std::string expected;  // empty: does not count
};

// One value read through the real key, at the edges of the 261-byte buffer.
TEST(SystemFoldersWin32Test, QueryValueAtTheBufferEdges) {
  const QueryCase kCases[] = {
      {"plain text", Sz("D:\\Apps"), "D:\\Apps"},
      {"empty value", Sz(""), ""},
      {"empty data without zero", {REG_SZ, ""}, ""},
      {"260 characters and zero fill the buffer", Sz(std::string(260, 'a')), std::string(260, 'a')},
      // Binary, since the system may want room for a zero after a text of this length.
      {"261 bytes without zero fill the buffer",
       {REG_BINARY, std::string(261, 'b')},
       std::string(261, 'b')},
      {"262 bytes without zero are too long", {REG_BINARY, std::string(262, 'b')}, ""},
      {"261 characters and zero are too long", Sz(std::string(261, 'c')), ""},
      {"300 characters are too long", Sz(std::string(300, 'd')), ""},
      {"text up to the first zero", {REG_SZ, std::string("D:\\A\0B\0", 7)}, "D:\\A"},
      {"expandable text not expanded",
       {REG_EXPAND_SZ, std::string("%WINDIR%\\X") + '\0'},
       "%WINDIR%\\X"},
      {"type not looked at", {REG_BINARY, "E:\\Bin"}, "E:\\Bin"},
  };
  Win32SystemFolderSource source;
  for (const QueryCase& c : kCases) {
    SCOPED_TRACE(c.name);
    RegistryValues values(HKEY_CURRENT_USER, kShellFoldersKey);
    values.Set("SendTo", c.value);
    auto key = source.OpenKey(RegistryHive::CurrentUser, kShellFoldersKey);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->QueryValue("SendTo"), c.expected);
  }
}

// A short value without a terminating zero, read after a long one, shows only its own bytes.
TEST(SystemFoldersWin32Test, ShortValueAfterLongOne) {
  RegistryValues values(HKEY_CURRENT_USER, kShellFoldersKey);
  values.Set("Start Menu", Sz("D:\\A Long Start Menu Folder"));
  values.Set("Programs", RawValue{REG_BINARY, "E:\\P"});
  Win32SystemFolderSource source;
  auto key = source.OpenKey(RegistryHive::CurrentUser, kShellFoldersKey);
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(key->QueryValue("Start Menu"), "D:\\A Long Start Menu Folder");
  EXPECT_EQ(key->QueryValue("Programs"), "E:\\P");
}

using Setting = std::pair<const char*, std::optional<RawValue>>;

struct FoldersCase {
  const char* name;
  std::vector<Setting> current_version, shell_folders;
  // Expected folders; a leading "*" stands for the Windows folder.
  const char *program_files, *common_files, *start_menu, *programs, *startup, *desktop, *send_to;
};

std::string Expand(const char* expected) {
  std::string text = expected;
  return text.rfind("*", 0) == 0 ? Windows() + text.substr(1) : text;
}

TEST(SystemFoldersWin32Test, RealRegistry) {
  const std::string k300(300, 'x');
  const FoldersCase kCases[] = {
      {"program files moved, common files, programs and startup follow, empty and long values",
       {{"ProgramFilesDir", Sz("D:\\Apps\\")}, {"CommonFilesDir", std::nullopt}},
       {{"Start Menu", Sz("D:\\Menu")},
        {"Programs", std::nullopt},
        {"Startup", std::nullopt},
        {"Desktop", Sz("")},
        {"SendTo", Sz("D:\\" + k300)}},
       "D:\\Apps",
       "D:\\Apps\\Common Files",
       "D:\\Menu",
       "D:\\Menu\\Programs",
       "D:\\Menu\\Programs\\StartUp",
       "*\\Desktop",
       "*\\SendTo"},
      {"common files without program files",
       {{"ProgramFilesDir", std::nullopt}, {"CommonFilesDir", Sz("E:\\Shared\\")}},
       {{"Start Menu", std::nullopt},
        {"Programs", std::nullopt},
        {"Startup", Sz("E:\\Boot\\")},
        {"Desktop", std::nullopt},
        {"SendTo", std::nullopt}},
       "C:\\Program Files",
       "E:\\Shared",
       "*\\Start Menu",
       "*\\Start Menu\\Programs",
       "E:\\Boot",
       "*\\Desktop",
       "*\\SendTo"},
      {"every value set, one backslash removed",
       {{"ProgramFilesDir", Sz("F:\\P\\\\")}, {"CommonFilesDir", Sz("F:\\C")}},
       {{"Start Menu", Sz("F:\\SM\\")},
        {"Programs", Sz("F:\\PR\\")},
        {"Startup", Sz("F:\\ST")},
        {"Desktop", Sz("F:\\DE\\")},
        {"SendTo", Sz("F:\\TO\\")}},
       "F:\\P\\",
       "F:\\C",
       "F:\\SM",
       "F:\\PR",
       "F:\\ST",
       "F:\\DE",
       "F:\\TO"},
      {"empty and too long program files",
       {{"ProgramFilesDir", Sz("")}, {"CommonFilesDir", Sz(k300)}},
       {{"Start Menu", Sz(k300)},
        {"Programs", Sz("")},
        {"Startup", std::nullopt},
        {"Desktop", std::nullopt},
        {"SendTo", std::nullopt}},
       "C:\\Program Files",
       "C:\\Program Files\\Common Files",
       "*\\Start Menu",
       "*\\Start Menu\\Programs",
       "*\\Start Menu\\Programs\\StartUp",
       "*\\Desktop",
       "*\\SendTo"},
  };
  const auto before = Snapshot();
  for (const FoldersCase& c : kCases) {
    SCOPED_TRACE(c.name);
    {
      RegistryValues current_version(HKEY_LOCAL_MACHINE, kCurrentVersionKey);
      RegistryValues shell_folders(HKEY_CURRENT_USER, kShellFoldersKey);
      for (const Setting& s : c.current_version) current_version.Set(s.first, s.second);
      for (const Setting& s : c.shell_folders) shell_folders.Set(s.first, s.second);

      SystemFolders f = ReadSystemFoldersFromWindows();
      EXPECT_EQ(f.WindowsFolder, Windows());
      EXPECT_EQ(f.ProgramFilesFolder, Expand(c.program_files));
      EXPECT_EQ(f.CommonFilesFolder, Expand(c.common_files));
      EXPECT_EQ(f.StartMenuFolder, Expand(c.start_menu));
      EXPECT_EQ(f.ProgramsFolder, Expand(c.programs));
      EXPECT_EQ(f.StartupFolder, Expand(c.startup));
      EXPECT_EQ(f.DesktopFolder, Expand(c.desktop));
      EXPECT_EQ(f.SendToFolder, Expand(c.send_to));
    }
    EXPECT_EQ(Snapshot(), before) << "the registry was not restored";
  }
}

}  // namespace
}  // namespace vantrell
