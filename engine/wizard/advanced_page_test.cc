// The folder and file-type pages: rows at their places, and what Back and Proceed keep.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/folders/dir_sel.h"
#include "engine/wizard/control_ids.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using wizard_test::SampleWindowTest;

using AdvancedPageTest = SampleWindowTest;

// Screen coordinates become client coordinates of `parent`, so the result compares directly with
// the values given to SetBounds. A RECT has the layout of two POINTs, hence the cast and the count
// of 2.
RECT RectIn(HWND window, HWND parent) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

// Answers the folder picker from a second thread: types `path` (when not empty) and presses
// the button `id`.
class PickerAnswerer {
 public:
  // The thread starts looking for the picker as soon as the object is constructed. Construct it
  // before the click that opens the picker, because that click returns only once the picker is
  // closed.
  PickerAnswerer(int id, std::string path)
      : id_(id), path_(std::move(path)), thread_([this] { Run(); }) {}
  ~PickerAnswerer() {
    // The flag must be set before the join: it ends both loops of Run, so the join also returns
    // when no picker ever appeared.
    stop_ = true;
    thread_.join();
  }
  std::string Title() {
    // Run writes the title on the other thread. It does so before it posts the button press, so
    // once the picker has been closed by that press the title is there.
    std::lock_guard<std::mutex> lock(mutex_);
    return title_;
  }

 private:
  // The picker is recognised by its process and by two of its control ids rather than by its
  // title, which differs from row to row. FALSE ends the enumeration with the handle stored
  // through `param`; without a match the caller's handle stays null.
  static BOOL CALLBACK Find(HWND window, LPARAM param) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid == GetCurrentProcessId() && IsWindowVisible(window) && GetDlgItem(window, kDirSelOkId) &&
        GetDlgItem(window, kDirSelTreeId)) {
      *reinterpret_cast<HWND*>(param) = window;
      return FALSE;
    }
    return TRUE;
  }
  void Run() {
    while (!stop_) {
      HWND picker = nullptr;
      EnumWindows(Find, reinterpret_cast<LPARAM>(&picker));
      if (picker) {
        char title[256] = {};
        GetWindowTextA(picker, title, sizeof title);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          title_ = title;
        }
        // The path has to be in the edit before the button is pressed, since the press makes the
        // picker read it and close.
        if (!path_.empty()) SetWindowTextA(GetDlgItem(picker, kDirSelEditId), path_.c_str());
        // Posted, not sent, so this thread does not wait inside the command that closes the
        // picker. The window is then polled until it is hidden, which keeps one answer to one
        // picker.
        PostMessageA(picker, WM_COMMAND, MAKEWPARAM(id_, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(picker, id_)));
        while (IsWindowVisible(picker) && !stop_) Sleep(10);
        return;
      }
      Sleep(20);
    }
  }
  int id_;
  std::string path_;
  std::mutex mutex_;
  std::string title_;
  std::atomic<bool> stop_{false};
  // Declared last because members are constructed in declaration order: Run uses the mutex, the
  // title and the stop flag, and these must exist before the thread starts.
  std::thread thread_;
};

TEST_F(AdvancedPageTest, ThreeFolderRowsAtTheirPlaces) {
  TFormSetup& f = Form();
  f.BtnAdvanced.Click();
  ASSERT_EQ(f.FolderRows.size(), 3u);
  const char* captions[] = {"&Application folder", "&Common folder", "&Program menu"};
  for (int i = 0; i < 3; ++i) {
    const TFormSetup::TFolderRow& row = f.FolderRows[i];
    HWND edit = GetDlgItem(f.Handle(), control_id::kFolderEditFirst + i);
    HWND button = GetDlgItem(f.Handle(), control_id::kFolderButtonFirst + i);
    ASSERT_EQ(edit, row.PathEdit->Handle()) << i;
    RECT e = RectIn(edit, f.Handle()), b = RectIn(button, f.Handle());
    int h = e.bottom - e.top;
    // Each row moves the layout down by the edit's height plus the gap of 7. With an edit 21
    // pixels high the rows would start at 70, 98 and 126.
    EXPECT_EQ(e.top, 70 + i * (h + 7)) << i;
    EXPECT_EQ(e.left, 170) << i;
    // The edit gives up 35 pixels of the layout width to the button: 334 - 35 = 299. The width is
    // restored after each row, so all three rows must measure the same.
    EXPECT_EQ(e.right - e.left, 299) << i;
    EXPECT_EQ(b.left, e.right + 1) << i;
    EXPECT_EQ(b.right - b.left, 35) << i;
    EXPECT_EQ(b.top, e.top) << i;
    EXPECT_EQ(b.bottom, e.bottom) << i;
    EXPECT_EQ(row.BrowseButton->Caption(), "...");
    EXPECT_EQ(row.CaptionLabel->Caption(), captions[i]);
    EXPECT_EQ(row.CaptionLabel->Left() + row.CaptionLabel->Width(), 163) << "7 pixels left of the edit";
    EXPECT_EQ(row.CaptionLabel->Top(), e.bottom - row.CaptionLabel->Height() - 2);
    EXPECT_EQ(SendMessageA(edit, EM_GETLIMITTEXT, 0, 0), 127);
    EXPECT_EQ(row.PathEdit->Text(), f.Folders.Special[i].Path);
  }
  // Later rows find a focused control in the form and leave the focus alone.
  EXPECT_TRUE(f.FolderRows[0].PathEdit->Focused()) << "the first edit takes the focus";
  // Alt and the caption's letter focus that row's edit.
  PostMessageA(f.Handle(), WM_SYSCHAR, 'p', 1 << 29);
  // The key was only posted, so the queue must run before the focus is read. Bit 29 of its lParam
  // marks Alt as held, and "p" is the accelerator of "&Program menu", the third row.
  application_.ProcessMessages();
  EXPECT_TRUE(f.FolderRows[2].PathEdit->Focused());
  // The "..." button: Cancel in the picker leaves the row, OK puts the picker's path in it.
  const std::string typed = f.FolderRows[1].PathEdit->Text();
  {
    // The inner scope ends with the join, so this helper is gone before the next picker opens and
    // cannot answer it.
    PickerAnswerer cancel(kDirSelCancelId, "");
    f.FolderRows[1].BrowseButton->Click();
    EXPECT_EQ(cancel.Title(), "Common folder") << "the caption without its \"&\"";
  }
  EXPECT_EQ(f.FolderRows[1].PathEdit->Text(), typed);
  {
    PickerAnswerer ok(kDirSelOkId, "C:\\Chosen");
    f.FolderRows[1].BrowseButton->Click();
  }
  EXPECT_EQ(f.FolderRows[1].PathEdit->Text(), "C:\\Chosen");
  EXPECT_EQ(f.Folders.Special[1].Path, typed) << "the folder itself waits for Proceed";
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kFolders);
  f.BtnBack.Click();
  EXPECT_TRUE(f.FolderRows.empty());
  EXPECT_EQ(GetDlgItem(f.Handle(), control_id::kFolderEditFirst), nullptr) << "the rows are destroyed";
}

// The steps form one sequence: each starts on the page where the one before it ended, so they
// cannot be reordered or run singly.
TEST_F(AdvancedPageTest, TypedPathsUnderBackAndProceed) {
  TFormSetup& f = Form();
  TFileType kept, logged;
  kept.DisplayText = ".dmo -> Demo Document";
  kept.Register = true;
  logged.LogOnly = true;
  logged.Register = false;
  // The order matters below: index 0 is the type that gets a check box, index 1 the one known only
  // from the log.
  f.Script.FileTypes = {kept, logged};
  const std::string before = f.Folders.Special[0].Path;

  struct Step {
    const char* name;
    std::function<void()> act;
    TFormSetup::TWizardPage page;
    std::string stored;
  };
  const Step steps[] = {
      {"typed, then Back on the folder page: discarded",
       [&] { f.BtnAdvanced.Click(); f.FolderRows[0].PathEdit->SetText("D:\\Typed"); f.BtnBack.Click(); },
       TFormSetup::TWizardPage::kMain, before},
      {"typed, Proceed: stored as typed, also empty",
       [&] { f.BtnAdvanced.Click(); f.FolderRows[0].PathEdit->SetText(""); f.FolderRows[1].PathEdit->SetText(" X "); f.BtnProceed.Click(); },
       TFormSetup::TWizardPage::kFileTypes, ""},
      {"Back on the file-type page shows the stored path", [&] { f.BtnBack.Click(); },
       TFormSetup::TWizardPage::kFolders, ""},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(f.Page, s.page) << s.name;
    EXPECT_EQ(f.Folders.Special[0].Path, s.stored) << s.name;
  }
  EXPECT_EQ(f.FolderRows[0].PathEdit->Text(), "");
  // This text names no folder on a drive, so it is stored without respelling.
  EXPECT_EQ(f.Folders.Special[1].Path, " X ") << "no trimming";
  // A folder on a drive is kept in the system's spelling, whatever separators were typed.
  f.FolderRows[2].PathEdit->SetText("C:/Typed//Demo\\");
  f.BtnProceed.Click();
  // Slashes become backslashes, the doubled separator is reduced to one and the trailing one is
  // dropped.
  EXPECT_EQ(f.Folders.Special[2].Path, "C:\\Typed\\Demo");
  f.BtnBack.Click();

  // The file-type page: one check box, none for the type known only from the log.
  f.BtnProceed.Click();
  // The list has a slot for each file type, so that indices match those of the script; the type
  // without a check box leaves its slot null.
  ASSERT_EQ(f.FileTypeChecks.size(), 2u);
  ASSERT_TRUE(f.FileTypeChecks[0]);
  EXPECT_FALSE(f.FileTypeChecks[1]);
  HWND box = GetDlgItem(f.Handle(), control_id::kFileTypeCheckFirst);
  EXPECT_EQ(RectIn(box, f.Handle()).left, 28);
  EXPECT_EQ(SendMessageA(box, BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageA(box, BM_CLICK, 0, 0);
  f.BtnBack.Click();  // unticked, then Back: unchanged
  EXPECT_TRUE(f.Script.FileTypes[0].Register);
  f.BtnProceed.Click();
  // The page was built anew, so the earlier window handle is no longer valid and must be looked up
  // again. The new box starts ticked, as Back stored nothing, and one click unticks it.
  SendMessageA(GetDlgItem(f.Handle(), control_id::kFileTypeCheckFirst), BM_CLICK, 0, 0);
  f.BtnProceed.Click();  // unticked, then Proceed: stored
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kComponents);
  EXPECT_FALSE(f.Script.FileTypes[0].Register);
  // Storing skips the null slot, so this value is not touched.
  EXPECT_FALSE(f.Script.FileTypes[1].Register) << "kept";
  EXPECT_TRUE(f.FileTypeChecks.empty());
}

}  // namespace
}  // namespace vantrell
