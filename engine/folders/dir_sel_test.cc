#include "engine/folders/dir_sel.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "core/package/messages.h"
#include "core/util/ansi_case.h"
#include "ui/application.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

// The picker with its own application object and a small folder hierarchy: Data\inner and a
// hidden folder below the temporary folder.
void CALLBACK ClickOkOfPicker(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND picker = FindWindowA("TFormDirSel", "Application folder");
  if (picker) PostMessageA(GetDlgItem(picker, kDirSelOkId), BM_CLICK, 0, 0);
}

class DirSelTest : public ::testing::Test {
 protected:
  DirSelTest() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    static int counter = 0;
    root = std::string(temp) + "ds" + std::to_string(GetCurrentProcessId() % 10000) + "-" +
           std::to_string(++counter) + "\\";
    CreateDirectoryA(root.c_str(), nullptr);
    CreateDirectoryA((root + "Data").c_str(), nullptr);
    CreateDirectoryA((root + "Data\\inner").c_str(), nullptr);
    CreateDirectoryA((root + "hidden").c_str(), nullptr);
    SetFileAttributesA((root + "hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
  }
  ~DirSelTest() override {
    SetFileAttributesA((root + "hidden").c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA((root + "hidden").c_str());
    RemoveDirectoryA((root + "Data\\inner").c_str());
    RemoveDirectoryA((root + "Data").c_str());
    RemoveDirectoryA(root.c_str());
  }

  // Runs `during` once the picker is up, then clicks `button` (posted, as a click would come).
  bool Choose(const std::string& caption, std::string& path, TButton& button,
              const std::function<void()>& during = nullptr) {
    picker.OnShow = [&] {
      if (during) during();
      PostMessageA(button.Handle(), BM_CLICK, 0, 0);
    };
    return ChooseFolder(picker, nullptr, caption, path);
  }

  TApplication app;
  std::string root;
  TFormDirSel picker;
};

TEST_F(DirSelTest, Layout) {
  EXPECT_EQ(ui_test::WindowText(picker.Handle()), "Select Folder");
  EXPECT_EQ(picker.ClientWidth(), 378);
  EXPECT_EQ(picker.DirTree.DriveTypes(), TDriveTypes({drtFixed}));
  EXPECT_EQ(picker.DirTree.DirTypes(), TDirTypes({dtArchive, dtNormal}));
  EXPECT_EQ(picker.DirTree.SelectedPath(), "C:\\PROGRAM FILES\\");
  EXPECT_EQ(picker.Edit.Text(), "C:\\PROGRAM FILES\\") << "the tree's first choice";
  EXPECT_TRUE(picker.BtnOK.Default());
  EXPECT_TRUE(picker.BtnCancel.Cancel());
}

TEST_F(DirSelTest, TypingSelectsTheNearestFolder) {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  const std::string current_root = std::string(1, current[0] & ~0x20) + ":\\";
  const std::string current_dir = AnsiUpperCase(std::string(current) + "\\");
  struct Case {
    std::string typed;
    std::string selected;
  };
  const Case cases[] = {
      {"C:\\Program Files\\App", "C:\\PROGRAM FILES\\"},
      {root + "data\\inner\\", AnsiUpperCase(root + "Data\\inner\\")},
      {root + "Data\\missing\\deeper", AnsiUpperCase(root + "Data\\")},
      {"", current_dir},
      {"abc", current_dir},
      {"Q:\\x", current_root},
  };
  for (const Case& c : cases) {
    picker.Edit.SetText(c.typed);
    EXPECT_EQ(picker.DirTree.SelectedPath(), c.selected) << c.typed;
    EXPECT_EQ(picker.Edit.Text(), c.typed) << "the typed text stays";
  }
}

TEST_F(DirSelTest, TypedPathComesBackOnOk) {
  std::string path = "C:\\Program Files\\App";
  EXPECT_TRUE(Choose("&Application folder", path, picker.BtnOK));
  EXPECT_EQ(path, "C:\\Program Files\\App") << "unchecked, as typed";
  EXPECT_EQ(ui_test::WindowText(picker.Handle()), "Application folder");
  EXPECT_EQ(picker.DirTree.SelectedPath(), "C:\\PROGRAM FILES\\");
}

TEST_F(DirSelTest, TreeChoiceFillsThePath) {
  std::string path = "C:\\Program Files\\App";
  EXPECT_TRUE(Choose("Folder", path, picker.BtnOK,
                     [&] { picker.DirTree.SelectPath(root + "Data\\inner"); }));
  EXPECT_EQ(path, AnsiUpperCase(root + "Data\\inner\\"));
}

TEST_F(DirSelTest, CancelLeavesTheRow) {
  std::string path = "D:\\Typed";
  EXPECT_FALSE(Choose("Folder", path, picker.BtnCancel,
                      [&] { picker.DirTree.SelectPath(root + "Data"); }));
  EXPECT_EQ(path, "D:\\Typed");

  // Closing the window is a cancel too.
  picker.OnShow = [&] { PostMessageA(picker.Handle(), WM_CLOSE, 0, 0); };
  EXPECT_FALSE(ChooseFolder(picker, nullptr, "Folder", path));
  EXPECT_EQ(path, "D:\\Typed");
}

TEST_F(DirSelTest, EqualTextKeepsTheLastChoice) {
  std::string path = root + "Data";
  EXPECT_TRUE(Choose("Folder", path, picker.BtnOK,
                     [&] { picker.DirTree.SelectPath(root + "Data\\inner"); }));
  std::string same = path;
  EXPECT_TRUE(Choose("Folder", same, picker.BtnOK));
  EXPECT_EQ(picker.DirTree.SelectedPath(), AnsiUpperCase(root + "Data\\inner\\"));
}

TEST_F(DirSelTest, HiddenFoldersStayOut) {
  picker.DirTree.SelectPath(root);
  TTreeNode* node = picker.DirTree.Selected();
  ASSERT_NE(node, nullptr);
  node->Expand(false);
  ASSERT_NE(node->GetFirstChild(), nullptr);
  EXPECT_EQ(node->GetFirstChild()->Text(), "Data");
  EXPECT_EQ(node->GetFirstChild()->GetNextSibling(), nullptr);
}

TEST_F(DirSelTest, RowButtonEntryUsesTheMessages) {
  std::string lines;
  for (int i = 0; i < kMinimumMessageCount; ++i) lines += "message " + std::to_string(i) + "\r\n";
  MessageTable messages;
  messages.Fill(lines);
  std::string path = root + "Data";
  // The process's picker is made on the first use; the click goes to its OK button.
  HWND button = nullptr;
  UINT_PTR timer = SetTimer(nullptr, 0, 300, ClickOkOfPicker);
  ASSERT_NE(timer, 0u);
  EXPECT_TRUE(ChooseFolder(nullptr, messages, "&Application folder", path));
  button = FindWindowA("TFormDirSel", "Application folder");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(ui_test::WindowText(GetDlgItem(button, kDirSelOkId)), "message 35");
  EXPECT_EQ(ui_test::WindowText(GetDlgItem(button, kDirSelCancelId)), "message 36");
  DestroyFolderPicker();
  EXPECT_EQ(FindWindowA("TFormDirSel", "Application folder"), nullptr);
  DestroyFolderPicker();
}

// Not a check: shows the picker with its tree open for a screenshot
// (--gtest_also_run_disabled_tests).
TEST_F(DirSelTest, DISABLED_ShowForScreenshot) {
  std::string path = root + "Data\\inner\\New";
  picker.OnShow = [&] { SetTimer(picker.Handle(), 1, 8000, nullptr); };
  picker.OnMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
    if (message == WM_TIMER) PostMessageA(picker.BtnCancel.Handle(), BM_CLICK, 0, 0);
    return false;
  };
  ChooseFolder(picker, nullptr, "&Application folder", path);
}

}  // namespace
}  // namespace vantrell
