#include "core/folders/system_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vantrell {
namespace {

using Values = std::map<std::string, std::string>;

// Answers from tables; a value the table holds counts, as the real source has already dropped
// the values that do not. Keeps track of open keys, so a test sees one left open.
class FakeSource : public SystemFolderSource {
 public:
  std::string windows_dir, system_dir;
  std::optional<Values> current_version, shell_folders;  // nullopt: the key does not open
  int open_keys = 0;
  std::vector<std::string> opened;

  std::string WindowsDirectory() override { return windows_dir; }
  std::string SystemDirectory() override { return system_dir; }

  std::unique_ptr<SystemFolderKey> OpenKey(RegistryHive root, const std::string& subkey) override {
    opened.push_back((root == RegistryHive::LocalMachine ? "HKLM\\" : "HKCU\\") + subkey);
    const std::optional<Values>* values = nullptr;
    if (root == RegistryHive::LocalMachine && subkey == kCurrentVersionKey) values = &current_version;
    if (root == RegistryHive::CurrentUser && subkey == kShellFoldersKey) values = &shell_folders;
    if (!values || !values->has_value()) return nullptr;
    return std::make_unique<Key>(**values, open_keys);
  }

 private:
  class Key : public SystemFolderKey {
   public:
    Key(const Values& values, int& open_keys) : values_(values), open_keys_(open_keys) {
      ++open_keys_;
    }
    ~Key() override { --open_keys_; }
    std::string QueryValue(const std::string& name) override {
      auto it = values_.find(name);
      return it == values_.end() ? "" : it->second;
    }

   private:
    const Values& values_;
    int& open_keys_;
  };
};

struct FoldersCase {
  const char* name;
  std::string windows_dir, system_dir;
  std::optional<Values> current_version, shell_folders;
  SystemFolders expected;
};

// Every folder at its default below C:\W, with the given system directory answer.
const SystemFolders kDefaultsBelowW = {
    "C:\\W", "C:\\W\\System", "C:\\Program Files", "C:\\Program Files\\Common Files",
    "C:\\W\\Start Menu", "C:\\W\\Start Menu\\Programs", "C:\\W\\Start Menu\\Programs\\StartUp",
    "C:\\W\\Desktop", "C:\\W\\SendTo", "C:\\W\\WININIT.INI"};

SystemFolders With(SystemFolders f, std::string SystemFolders::*field, std::string value) {
  f.*field = std::move(value);
  return f;
}

const Values kFullShellFolders = {{"Start Menu", "E:\\SM\\"}, {"Programs", "E:\\P\\"},
                                  {"Startup", "E:\\S\\"},     {"Desktop", "E:\\D\\"},
                                  {"SendTo", "E:\\T\\"}};

const FoldersCase kFoldersCases[] = {
    {"nothing from the system", "", "", std::nullopt, std::nullopt,
     {"C:\\Windows", "C:\\Windows\\System", "C:\\Program Files", "C:\\Program Files\\Common Files",
      "C:\\Windows\\Start Menu", "C:\\Windows\\Start Menu\\Programs",
      "C:\\Windows\\Start Menu\\Programs\\StartUp", "C:\\Windows\\Desktop", "C:\\Windows\\SendTo",
      "C:\\Windows\\WININIT.INI"}},
    {"windows directory loses its backslash", "C:\\WINDOWS\\", "C:\\WINDOWS\\SYSTEM\\",
     std::nullopt, std::nullopt,
     {"C:\\WINDOWS", "C:\\WINDOWS\\SYSTEM", "C:\\Program Files", "C:\\Program Files\\Common Files",
      "C:\\WINDOWS\\Start Menu", "C:\\WINDOWS\\Start Menu\\Programs",
      "C:\\WINDOWS\\Start Menu\\Programs\\StartUp", "C:\\WINDOWS\\Desktop", "C:\\WINDOWS\\SendTo",
      "C:\\WINDOWS\\WININIT.INI"}},
    {"windows in a drive root", "C:\\", "C:\\SYS", std::nullopt, std::nullopt,
     {"C:", "C:\\SYS", "C:\\Program Files", "C:\\Program Files\\Common Files", "C:\\Start Menu",
      "C:\\Start Menu\\Programs", "C:\\Start Menu\\Programs\\StartUp", "C:\\Desktop", "C:\\SendTo",
      "C:\\WININIT.INI"}},
    {"only one backslash removed", "C:\\W\\\\", "C:\\W\\S\\\\", std::nullopt, std::nullopt,
     {"C:\\W\\", "C:\\W\\S\\", "C:\\Program Files", "C:\\Program Files\\Common Files",
      "C:\\W\\\\Start Menu", "C:\\W\\\\Start Menu\\Programs",
      "C:\\W\\\\Start Menu\\Programs\\StartUp", "C:\\W\\\\Desktop", "C:\\W\\\\SendTo",
      "C:\\W\\\\WININIT.INI"}},
    {"no system directory: below windows", "C:\\W", "", std::nullopt, std::nullopt,
     kDefaultsBelowW},
    {"system directory without backslash unchanged", "C:\\W", "C:\\W\\System32", std::nullopt,
     std::nullopt, With(kDefaultsBelowW, &SystemFolders::SystemFolder, "C:\\W\\System32")},
    {"both keys present but empty", "C:\\W", "", Values{}, Values{}, kDefaultsBelowW},
    {"common files without program files", "C:\\W", "",
     Values{{"CommonFilesDir", "D:\\Shared\\"}}, std::nullopt,
     With(kDefaultsBelowW, &SystemFolders::CommonFilesFolder, "D:\\Shared")},
    {"program files without common files", "C:\\W", "", Values{{"ProgramFilesDir", "D:\\Apps\\"}},
     std::nullopt,
     With(With(kDefaultsBelowW, &SystemFolders::ProgramFilesFolder, "D:\\Apps"),
          &SystemFolders::CommonFilesFolder, "D:\\Apps\\Common Files")},
    {"program files and common files", "C:\\W", "",
     Values{{"ProgramFilesDir", "D:\\Apps"}, {"CommonFilesDir", "E:\\Common"}}, std::nullopt,
     With(With(kDefaultsBelowW, &SystemFolders::ProgramFilesFolder, "D:\\Apps"),
          &SystemFolders::CommonFilesFolder, "E:\\Common")},
    {"only start menu", "C:\\W", "", std::nullopt, Values{{"Start Menu", "D:\\Menu"}},
     With(With(With(kDefaultsBelowW, &SystemFolders::StartMenuFolder, "D:\\Menu"),
               &SystemFolders::ProgramsFolder, "D:\\Menu\\Programs"),
          &SystemFolders::StartupFolder, "D:\\Menu\\Programs\\StartUp")},
    {"only programs", "C:\\W", "", std::nullopt, Values{{"Programs", "D:\\Progs\\"}},
     With(With(kDefaultsBelowW, &SystemFolders::ProgramsFolder, "D:\\Progs"),
          &SystemFolders::StartupFolder, "D:\\Progs\\StartUp")},
    {"only startup", "C:\\W", "", std::nullopt, Values{{"Startup", "D:\\Boot"}},
     With(kDefaultsBelowW, &SystemFolders::StartupFolder, "D:\\Boot")},
    {"only desktop and send to", "C:\\W", "", std::nullopt,
     Values{{"Desktop", "D:\\Desk\\"}, {"SendTo", "D:\\To"}},
     With(With(kDefaultsBelowW, &SystemFolders::DesktopFolder, "D:\\Desk"),
          &SystemFolders::SendToFolder, "D:\\To")},
    {"all user folders", "C:\\W", "", std::nullopt, kFullShellFolders,
     {"C:\\W", "C:\\W\\System", "C:\\Program Files", "C:\\Program Files\\Common Files", "E:\\SM",
      "E:\\P", "E:\\S", "E:\\D", "E:\\T", "C:\\W\\WININIT.INI"}},
    {"value names match exactly", "C:\\W", "", Values{{"ProgramFiles", "D:\\X"}},
     Values{{"StartUp", "D:\\X"}, {"Start menu", "D:\\X"}}, kDefaultsBelowW},
    {"values kept as stored", "C:\\W", "", Values{{"ProgramFilesDir", "%SystemDrive%\\Apps"}},
     std::nullopt,
     With(With(kDefaultsBelowW, &SystemFolders::ProgramFilesFolder, "%SystemDrive%\\Apps"),
          &SystemFolders::CommonFilesFolder, "%SystemDrive%\\Apps\\Common Files")},
};

void ExpectFolders(const SystemFolders& actual, const SystemFolders& expected) {
  EXPECT_EQ(actual.WindowsFolder, expected.WindowsFolder);
  EXPECT_EQ(actual.SystemFolder, expected.SystemFolder);
  EXPECT_EQ(actual.ProgramFilesFolder, expected.ProgramFilesFolder);
  EXPECT_EQ(actual.CommonFilesFolder, expected.CommonFilesFolder);
  EXPECT_EQ(actual.StartMenuFolder, expected.StartMenuFolder);
  EXPECT_EQ(actual.ProgramsFolder, expected.ProgramsFolder);
  EXPECT_EQ(actual.StartupFolder, expected.StartupFolder);
  EXPECT_EQ(actual.DesktopFolder, expected.DesktopFolder);
  EXPECT_EQ(actual.SendToFolder, expected.SendToFolder);
  EXPECT_EQ(actual.WininitPath, expected.WininitPath);
}

TEST(SystemFoldersTest, SourcesAndFallbacks) {
  for (const FoldersCase& c : kFoldersCases) {
    SCOPED_TRACE(c.name);
    FakeSource source;
    source.windows_dir = c.windows_dir;
    source.system_dir = c.system_dir;
    source.current_version = c.current_version;
    source.shell_folders = c.shell_folders;
    ExpectFolders(ReadSystemFolders(source), c.expected);
    EXPECT_EQ(source.open_keys, 0) << "a key was left open";
  }
}

TEST(SystemFoldersTest, OpensTheTwoKeysInOrder) {
  FakeSource source;
  ReadSystemFolders(source);
  EXPECT_EQ(source.opened,
            (std::vector<std::string>{
                "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion",
                "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"}));
}

}  // namespace
}  // namespace vantrell
