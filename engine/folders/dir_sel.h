#pragma once
// The folder picker of the advanced page (TFormDirSel): an edit box with a folder path above a
// tree of the fixed drives, OK and Cancel. Typing moves the tree's selection to the nearest
// existing folder; choosing a folder in the tree writes its path (upper case, trailing "\")
// into the edit box. What OK hands back is exactly the edit text, unchecked.

#include <windows.h>

#include <string>

#include "ui/button.h"
#include "ui/dir_tree.h"
#include "ui/edit.h"
#include "ui/form.h"

namespace vantrell {

class MessageTable;

// Control IDs, for tests and drivers that find the controls from outside.
inline constexpr int kDirSelEditId = 1;
inline constexpr int kDirSelTreeId = 2;
inline constexpr int kDirSelCancelId = 3;
inline constexpr int kDirSelOkId = 4;

inline constexpr int kModalResultOk = 1;
inline constexpr int kModalResultCancel = 2;

class TFormDirSel : public TForm {
 public:
  TFormDirSel();

  TEdit Edit;
  TDirTree DirTree;
  TButton BtnCancel;
  TButton BtnOK;

  // Shows the form with `owner` disabled until OK (1), Cancel (2) or closing (2) ends it.
  int ShowModal(HWND owner);
  int ModalResult() const { return modal_result_; }

 private:
  void EditChange();
  void DirTreeChange();

  bool Syncing = false;
  int modal_result_ = 0;
};

// One use of `picker` for a folder row: title := `caption` without its "&" markers, edit :=
// `path` (when it differs), then modal. OK stores the edit text in `path` and returns true;
// Cancel or closing leaves `path` alone.
bool ChooseFolder(TFormDirSel& picker, HWND owner, const std::string& caption, std::string& path);

// What a folder row's "..." button calls: creates the process's picker on first use (buttons
// captioned with messages 35 and 36, which throw EListError when the table lacks them), then
// ChooseFolder. The picker keeps its tree between uses.
bool ChooseFolder(HWND owner, const MessageTable& messages, const std::string& caption,
                  std::string& path);
// Destroys the process's picker (as the main window goes); safe when it never existed.
void DestroyFolderPicker();

}  // namespace vantrell
