#include "engine/install/shell_link.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "core/package/messages.h"
#include "core/script/folder_items.h"
#include "core/util/exceptions.h"
#include "engine/files/unix_tools_test_support.h"
#include "engine/files/win32_test_support.h"

namespace vantrell {
namespace {

using testing::LnkinfoField;
using testing::RunUnixShell;
using testing::UnixPath;
using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;
using testing::Win32WriteFile;

MessageTable ShortcutMessages() {
  std::string text;
  for (int i = 0; i < 75; ++i)
    text += (i == 74 ? std::string("Cannot create the folder %s.") : "Message " + std::to_string(i)) + "\r\n";
  MessageTable messages;
  messages.Fill(text);
  return messages;
}

// What a link file says, read back through the shell's own link object.
struct LinkFields {
  std::string Path, Arguments, Description, WorkingDirectory, IconPath;
  int IconIndex = -1;
};

LinkFields ReadLink(const std::string& path) {
  LinkFields fields;
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link)))) {
    ADD_FAILURE() << "no shell link object";
    return fields;
  }
  IPersistFile* file = nullptr;
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))) &&
      SUCCEEDED(file->Load(wide, STGM_READ))) {
    char text[1024];
    if (SUCCEEDED(link->GetPath(text, sizeof text, nullptr, SLGP_RAWPATH))) fields.Path = text;
    if (SUCCEEDED(link->GetArguments(text, sizeof text))) fields.Arguments = text;
    if (SUCCEEDED(link->GetDescription(text, sizeof text))) fields.Description = text;
    if (SUCCEEDED(link->GetWorkingDirectory(text, sizeof text))) fields.WorkingDirectory = text;
    if (SUCCEEDED(link->GetIconLocation(text, sizeof text, &fields.IconIndex))) fields.IconPath = text;
  } else {
    ADD_FAILURE() << "cannot load " << path;
  }
  if (file) file->Release();
  link->Release();
  return fields;
}

class ShellLinkTest : public ::testing::Test {
 protected:
  ShellLinkTest() { Win32WriteFile(folder.Path("viewer.exe"), "MZ"); }
  ComInitialization com;
  Win32ScratchFolder folder;
  MessageTable messages = ShortcutMessages();
  std::string target = folder.Path("viewer.exe");
};

TEST_F(ShellLinkTest, SaveToFileWritesEveryProperty) {
  TShellLink link;
  link.Arguments = "\"C:\\Some Folder\\Pentaro.log\"";
  link.Description = "Removes the sample";
  link.IconPath = target;
  link.IconIndex = 5;
  link.Path = target;
  link.WorkingDirectory = folder.Path();
  link.SaveToFile(folder.Path("sample.lnk"));

  const LinkFields read = ReadLink(folder.Path("sample.lnk"));
  EXPECT_EQ(read.Path, target);
  EXPECT_EQ(read.Arguments, link.Arguments);
  EXPECT_EQ(read.Description, link.Description);
  EXPECT_EQ(read.WorkingDirectory, folder.Path());
  EXPECT_EQ(read.IconPath, target);
  EXPECT_EQ(read.IconIndex, 5);
}

TEST_F(ShellLinkTest, SaveFailures) {
  const struct {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing folder", folder.Path("missing\\sample.lnk")},
      // Cut to fit, the name would be another file's.
      {"longer than a path can be", folder.Path(std::string(300, 'a') + ".lnk")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TShellLink link;
    link.Path = target;
    try {
      link.SaveToFile(c.path);
      ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "Cannot save " + c.path);
    }
    EXPECT_FALSE(Win32FileExists(c.path));
  }
  EXPECT_TRUE(folder.List() == std::vector<std::string>{"viewer.exe"});
}

TEST_F(ShellLinkTest, ShortcutsInARowSetAllTheirProperties) {
  TShellLink link;
  TShortcutData first;
  first.IconIndex = 3;
  first.Path = folder.Path("Menu\\Sub\\viewer.lnk");
  first.Description = "The viewer";
  first.Arguments = "/first";
  CreateShortcut(link, first, target, messages);
  EXPECT_EQ(first.Path, folder.Path("Menu\\Sub\\viewer.lnk"));  // no name: named after the target

  TShortcutData second;
  second.Path = folder.Path("Menu\\viewer.lnk");
  second.Name = "Sample Viewer";
  second.Description = "Second";
  CreateShortcut(link, second, target, messages);
  EXPECT_EQ(second.Path, folder.Path("Menu\\Sample Viewer.lnk"));
  EXPECT_FALSE(Win32FileExists(folder.Path("Menu\\viewer.lnk")));

  const LinkFields one = ReadLink(first.Path);
  EXPECT_EQ(one.Path, target);
  EXPECT_EQ(one.Arguments, "/first");
  EXPECT_EQ(one.Description, "The viewer");
  EXPECT_EQ(one.WorkingDirectory, folder.Path());
  EXPECT_EQ(one.IconIndex, 3);
  const LinkFields two = ReadLink(second.Path);
  EXPECT_EQ(two.Arguments, "");
  EXPECT_EQ(two.Description, "Second");
  EXPECT_EQ(two.IconIndex, 0);
}

TEST_F(ShellLinkTest, ShortcutFolderThatCannotBeCreated) {
  // A file where the folder should be.
  Win32WriteFile(folder.Path("Menu"), "");
  TShellLink link;
  TShortcutData shortcut;
  shortcut.Path = folder.Path("Menu\\viewer.lnk");
  EXPECT_THROW(CreateShortcut(link, shortcut, target, messages), EInOutError);
}

TEST_F(ShellLinkTest, InternetShortcuts) {
  TURLData url;
  url.URL = "http://www.example.com/sample?a=1";
  url.Path = folder.Path("Sample.url");
  Win32WriteFile(url.Path, "an older and longer file of that name");
  ASSERT_TRUE(WriteInternetShortcut(url));
  EXPECT_EQ(Win32ReadFile(url.Path), "[InternetShortcut]\r\nURL=http://www.example.com/sample?a=1\r\n");

  // The folder is not created for it.
  url.Path = folder.Path("Never made\\Sample.url");
  EXPECT_FALSE(WriteInternetShortcut(url));
  EXPECT_FALSE(Win32FileExists(url.Path));
  EXPECT_FALSE(Win32FileExists(folder.Path("Never made")));
}


// The link as an independent reader of the file format sees it.
TEST_F(ShellLinkTest, LnkinfoReadsTheShortcut) {
  if (UnixPath(folder.Path()).empty()) GTEST_SKIP() << "needs Wine to start the Linux lnkinfo";
  const std::string program = folder.Path("Sample App\\viewer.exe");
  CreateDirectoryA(folder.Path("Sample App").c_str(), nullptr);
  Win32WriteFile(program, "MZ");
  TShellLink link;
  TShortcutData shortcut;
  shortcut.IconIndex = 7;
  shortcut.Path = folder.Path("Program Menu\\viewer.lnk");
  shortcut.Name = "Sample Viewer";
  shortcut.Description = "Views the samples";
  shortcut.Arguments = "/open \"C:\\Sample Data\\a.smp\"";
  CreateShortcut(link, shortcut, program, messages);

  const std::optional<std::string> output = RunUnixShell("lnkinfo '" + UnixPath(shortcut.Path) + "'", folder.Path());
  ASSERT_TRUE(output) << "the shell did not run";
  ASSERT_NE(output->find("Link information:"), std::string::npos)
      << "is liblnk-utils installed (scripts/bootstrap.sh)?\n" << *output;
  EXPECT_EQ(LnkinfoField(*output, "Local path"), program);
  EXPECT_EQ(LnkinfoField(*output, "Command line arguments"), shortcut.Arguments);
  EXPECT_EQ(LnkinfoField(*output, "Description"), "Views the samples");
  EXPECT_EQ(LnkinfoField(*output, "Working directory"), folder.Path("Sample App\\"));
  EXPECT_EQ(LnkinfoField(*output, "Icon index"), "7");
  EXPECT_EQ(LnkinfoField(*output, "Hot Key value"), "0");
  EXPECT_EQ(LnkinfoField(*output, "Show Window value"), "0x00000000");
}

}  // namespace
}  // namespace vantrell
