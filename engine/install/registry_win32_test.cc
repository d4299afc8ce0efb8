#include "engine/install/registry_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/install/file_type_phase.h"
#include "core/install/registry_phase.h"
#include "core/script/file_types.h"

namespace vantrell {
namespace {

void DeleteTree(HKEY root, const std::string& path) {
  if (const OwnedKey key = OpenRegistryKey(root, path, KEY_ALL_ACCESS)) {
    char name[256];
    DWORD size = sizeof name;
    // Always the first child: each one is gone before the next call.
    while (RegEnumKeyExA(key.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS) {
      DeleteTree(key.get(), name);
      size = sizeof name;
    }
  }
  RegDeleteKeyA(root, path.c_str());
}

// Names of this process's scratch keys.
std::string Numbered(const std::string& name) { return name + std::to_string(GetCurrentProcessId()); }

// A key below a root, removed with everything below it at the end.
class ScratchKey {
 public:
  ScratchKey(HKEY root, const std::string& path) : root_(root), path_(path) { DeleteTree(root_, path_); }
  ~ScratchKey() { DeleteTree(root_, path_); }
  ScratchKey(const ScratchKey&) = delete;
  ScratchKey& operator=(const ScratchKey&) = delete;
  const std::string& Path() const { return path_; }

  // The value as stored: its type and bytes; type 0 when it cannot be read.
  std::pair<DWORD, std::string> Raw(const std::string& subkey, const std::string& name) const {
    const OwnedKey key = OpenRegistryKey(root_, subkey.empty() ? path_ : path_ + "\\" + subkey, KEY_READ);
    if (!key) return {0, ""};
    char data[1024];
    DWORD type = 0, size = sizeof data;
    const bool ok = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size) ==
                    ERROR_SUCCESS;
    return ok ? std::pair<DWORD, std::string>{type, std::string(data, size)} : std::pair<DWORD, std::string>{0, ""};
  }

 private:
  HKEY root_;
  std::string path_;
};

TEST(Win32Registry, KeysAndValuesRoundTrip) {
  ScratchKey scratch(HKEY_CURRENT_USER, Numbered("Software\\VantrellRegistryTest"));
  Win32Registry registry;
  std::unique_ptr<RegistryKey> root = registry.Root(RegistryHive::CurrentUser);
  EXPECT_EQ(root->OpenSubkey(scratch.Path() + "\\Inner"), nullptr);

  std::unique_ptr<RegistryKey> inner = root->CreateSubkey(scratch.Path() + "\\Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_TRUE(inner->SetString("Name", "C:\\Program Files\\App"));
  EXPECT_TRUE(inner->SetString("", "default"));
  EXPECT_TRUE(inner->SetDWord("Count", 0xFFFFFF05));
  EXPECT_TRUE(inner->SetString("Long", std::string(300, 'x')));
  inner.reset();

  // Stored as the system's own tools expect: texts with their zero, numbers as four bytes.
  using Stored = std::pair<DWORD, std::string>;
  EXPECT_EQ(scratch.Raw("Inner", "Name"), (Stored{REG_SZ, std::string("C:\\Program Files\\App\0", 21)}));
  EXPECT_EQ(scratch.Raw("Inner", "Count"), (Stored{REG_DWORD, std::string("\x05\xFF\xFF\xFF", 4)}));

  std::unique_ptr<RegistryKey> opened = root->OpenSubkey(scratch.Path() + "\\Inner");
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->QueryString("name"), "C:\\Program Files\\App");
  EXPECT_EQ(opened->QueryString(""), "default");
  EXPECT_EQ(opened->QueryString("Count"), std::nullopt);  // not a text
  EXPECT_EQ(opened->QueryString("Long"), std::nullopt);   // does not fit the 256 bytes
  EXPECT_EQ(opened->QueryString("Missing"), std::nullopt);
  opened.reset();

  // The root was not closed by its object going away.
  root.reset();
  EXPECT_NE(registry.Root(RegistryHive::CurrentUser)->OpenSubkey(scratch.Path()), nullptr);
}

TEST(Win32Registry, ScriptAndEntriesOnTheRealRegistry) {
  ScratchKey scratch(HKEY_CURRENT_USER, Numbered("Software\\VantrellScriptTest"));
  std::string script = "\x01HKEY_CURRENT_USER";
  script += "\x01" + scratch.Path() + "\x02Path\x04%APPFOLDER%\\bin\x02\x05" + std::string("\x2A\x00\x00\x00", 4) +
            "\xFF\xFF";
  Win32Registry registry;
  TSortedStrings log;
  ApplyRegistryScript(
      script, registry, [](const std::string& text) { return "C:\\App" + text.substr(11); }, log, nullptr);
  EXPECT_EQ(scratch.Raw("", "Path"), (std::pair<DWORD, std::string>{REG_SZ, std::string("C:\\App\\bin\0", 11)}));
  EXPECT_EQ(scratch.Raw("", ""), (std::pair<DWORD, std::string>{REG_DWORD, std::string("\x2A\0\0\0", 4)}));
  EXPECT_EQ(log.size(), 2u);
}

TEST(Win32Registry, FileTypeOnTheRealRegistry) {
  const std::string name = Numbered("vtrtest");
  ScratchKey extension(HKEY_CLASSES_ROOT, "." + name);
  ScratchKey file_class(HKEY_CLASSES_ROOT, name + "file");
  TFileType type;
  type.Description = "Test Document";
  type.Extension = extension.Path();
  type.IconFile = 0;
  type.IconIndex = 2;
  TFileTypeAction open;
  open.Verb = "Open";
  open.Program = 0;
  open.Parameters = "\"%1\"";
  type.Actions.emplace_back("open", open);

  Win32Registry registry;
  StringLogSink log;
  RegisterFileTypes({type}, {"C:\\App\\viewer.exe"}, registry, log, nullptr);
  NotifyAssociationsChanged();

  const std::string class_name = file_class.Path();
  EXPECT_EQ(extension.Raw("", "").second, class_name + '\0');
  EXPECT_EQ(file_class.Raw("", "").second, std::string("Test Document\0", 14));
  EXPECT_EQ(file_class.Raw("DefaultIcon", "").second, std::string("C:\\App\\viewer.exe,2\0", 20));
  EXPECT_EQ(file_class.Raw("shell\\Open\\command", "").second, std::string("\"C:\\App\\viewer.exe\" \"%1\"\0", 25));
  EXPECT_EQ(log.Text(), extension.Path() + "\r\n\r\nTest Document\r\n\r\nC:\\App\\viewer.exe,2\r\nOpen\r\n\r\n"
                        "\"C:\\App\\viewer.exe\" \"%1\"\r\n%\r\n%%%\r\n");
}

}  // namespace
}  // namespace vantrell
