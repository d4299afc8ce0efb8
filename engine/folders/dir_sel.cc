#include "engine/folders/dir_sel.h"

#include <exception>
#include <memory>

#include "core/folders/accelerators.h"
#include "core/folders/dir_paths.h"
#include "core/package/message_ids.h"
#include "core/package/messages.h"
#include "ui/application.h"

namespace vantrell {
namespace {

bool PathExistsQuietly(const std::string& path) {
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  SetErrorMode(old | SEM_FAILCRITICALERRORS);
  bool exists = GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  SetErrorMode(old);
  return exists;
}

std::string StripAcceleratorsHere(const std::string& caption) {
  const bool far_east = GetSystemMetrics(SM_DBCSENABLED) != 0;
  return StripAccelerators(
      caption, [](unsigned char ch) { return IsDBCSLeadByte(ch) != FALSE; }, far_east);
}

std::unique_ptr<TFormDirSel>& ProcessPicker() {
  static std::unique_ptr<TFormDirSel> picker;
  return picker;
}

}  // namespace

TFormDirSel::TFormDirSel()
    : TForm("TFormDirSel"),
      Edit(*this, kDirSelEditId),
      DirTree(*this, kDirSelTreeId),
      BtnCancel(*this, kDirSelCancelId),
      BtnOK(*this, kDirSelOkId) {
  SetClientSize(378, 268);
  SetCaption("Select Folder");

  Edit.SetBounds(7, 7, 365, 21);
  Edit.SetTabOrder(0);
  Edit.OnChange = [this] { EditChange(); };

  DirTree.SetBounds(7, 35, 365, 197);
  DirTree.SetTabOrder(1);
  DirTree.SetReadOnStart(true);
  DirTree.SetDirTypes({dtArchive, dtNormal});
  DirTree.SetGoBelowRecycleBin(false);
  DirTree.SetFastLoad(false);
  DirTree.SetInitialDirectory("C:\\Program Files");
  DirTree.SetDriveTypes({drtFixed});
  DirTree.SetShowShareOverlay(false);
  DirTree.SetAcceptDropFiles(false);
  DirTree.OnChange = [this](TTreeNode*) { DirTreeChange(); };

  BtnCancel.SetBounds(273, 238, 99, 25);
  BtnCancel.SetTabOrder(3);
  BtnCancel.SetCancel(true);
  BtnCancel.SetCaption("Cancel");
  BtnCancel.OnClick = [this] { modal_result_ = kModalResultCancel; };

  BtnOK.SetBounds(168, 238, 99, 25);
  BtnOK.SetTabOrder(2);
  BtnOK.SetDefault(true);
  BtnOK.SetCaption("OK");
  BtnOK.OnClick = [this] { modal_result_ = kModalResultOk; };

  OnClose = [this] {
    if (modal_result_ == 0) modal_result_ = kModalResultCancel;
  };
  DirTree.Loaded();
}

namespace {

// Holds the flag that keeps the edit and the tree from answering each other's changes.
struct SyncScope {
  explicit SyncScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~SyncScope() { flag_ = false; }
  SyncScope(const SyncScope&) = delete;
  SyncScope& operator=(const SyncScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

void TFormDirSel::EditChange() {
  if (Syncing) return;
  SyncScope sync(Syncing);
  DirTree.SelectPath(NearestExistingFolder(Edit.Text(), PathExistsQuietly));
}

void TFormDirSel::DirTreeChange() {
  if (Syncing) return;
  SyncScope sync(Syncing);
  Edit.SetText(DirTree.SelectedPath());
}

int TFormDirSel::ShowModal(HWND owner) {
  modal_result_ = 0;
  if (owner) SetWindowLongPtrA(Handle(), GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
  const bool owner_was_enabled = owner && IsWindowEnabled(owner);
  if (owner_was_enabled) EnableWindow(owner, FALSE);
  struct Restore {
    HWND owner;
    bool enable;
    ~Restore() {
      // Before the picker hides, so that the activation goes back to the owner.
      if (enable && IsWindow(owner)) EnableWindow(owner, TRUE);
    }
  };
  {
    Restore restore{owner, owner_was_enabled};
    Show();
    DirTree.SetFocus();
    Edit.SetFocus();
    while (modal_result_ == 0 && Handle() && IsWindowVisible(Handle())) {
      MSG message;
      if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        WaitMessage();
        continue;
      }
      if (message.message == WM_QUIT) {
        // The program is ending: the loop that owns the quit request must see it too.
        PostQuitMessage(static_cast<int>(message.wParam));
        modal_result_ = kModalResultCancel;
        break;
      }
      try {
        if (message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST &&
            (message.hwnd == Handle() || IsChild(Handle(), message.hwnd)) &&
            PreTranslateMessage(message)) {
          continue;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
      } catch (const std::exception&) {
        TApplication::HandleCurrentException();
      }
    }
    if (modal_result_ == 0) modal_result_ = kModalResultCancel;
  }
  Hide();
  return modal_result_;
}

bool ChooseFolder(TFormDirSel& picker, HWND owner, const std::string& caption, std::string& path) {
  picker.SetCaption(StripAcceleratorsHere(caption));
  // An equal text changes nothing: the tree keeps the selection of the last use.
  if (picker.Edit.Text() != path) picker.Edit.SetText(path);
  if (picker.ShowModal(owner) != kModalResultOk) return false;
  path = picker.Edit.Text();
  return true;
}

bool ChooseFolder(HWND owner, const MessageTable& messages, const std::string& caption,
                  std::string& path) {
  std::unique_ptr<TFormDirSel>& picker = ProcessPicker();
  // A picker whose window went with its owner is made again.
  if (picker && !picker->Handle()) picker.reset();
  if (!picker) {
    const std::string ok = messages.Get(msg::kOkCaption);
    const std::string cancel = messages.Get(msg::kCancelCaption);
    picker = std::make_unique<TFormDirSel>();
    picker->BtnOK.SetCaption(ok);
    picker->BtnCancel.SetCaption(cancel);
  }
  return ChooseFolder(*picker, owner, caption, path);
}

void DestroyFolderPicker() { ProcessPicker().reset(); }

}  // namespace vantrell
