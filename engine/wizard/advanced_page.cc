// The rows of the advanced pages, made when a page is entered and destroyed when it is left:
// a caption, a path edit and a "..." button per folder, a check box per file type.
#include "engine/files/path_facts_win32.h"
#include "engine/folders/dir_sel.h"
#include "engine/wizard/control_ids.h"
#include "engine/wizard/form_setup.h"

namespace vantrell {
namespace {

// Typing is limited; a longer path from the picker or the folder itself is kept whole.
constexpr int kMaxTypedPath = 127;
constexpr int kBrowseWidth = 35;
constexpr int kCheckBoxHeight = 17;
constexpr int kRowGap = 7;

// The edit of a row takes its label's accelerator, as a label's focus control does.
class TRowEdit : public TEdit {
 public:
  TRowEdit(TForm& form, int id, std::string caption) : TEdit(form, id), caption_(std::move(caption)) {}

  bool DialogChar(char ch) override {
    if (!IsAccelerator(ch, caption_) || !CanFocus()) return false;
    SetFocus();
    return true;
  }

 private:
  std::string caption_;
};

bool HasFocusedControl(const TForm& form) {
  HWND focus = GetFocus();
  return focus && IsChild(form.Handle(), focus) && IsWindowVisible(focus);
}

int BottomOf(const TControl& control) { return control.Top() + control.Height(); }

}  // namespace

TEdit* TFormSetup::AddLabelledEdit(const std::string& caption, int id, std::unique_ptr<TLabel>& label,
                                   std::unique_ptr<TEdit>& edit) {
  edit = std::make_unique<TRowEdit>(*this, id, caption);
  edit->SetBounds(LayoutLeft, LayoutTop, LayoutWidth, edit->Height());
  edit->SetMaxLength(kMaxTypedPath);
  if (!HasFocusedControl(*this)) edit->SetFocus();

  label = std::make_unique<TLabel>(*this);
  label->SetTransparent(true);
  label->SetCaption(caption);
  label->SetLeft(LayoutLeft - kRowGap - label->Width());
  label->SetTop(BottomOf(*edit) - label->Height() - 2);

  LayoutTop = BottomOf(*edit) + kRowGap;
  return edit.get();
}

void TFormSetup::AddFolderRow(const std::string& caption, int row, TFolderRow& controls) {
  LayoutWidth -= kBrowseWidth;
  AddLabelledEdit(caption, control_id::kFolderEditFirst + row, controls.CaptionLabel, controls.PathEdit);
  LayoutWidth += kBrowseWidth;
  const TEdit& edit = *controls.PathEdit;
  controls.BrowseButton = std::make_unique<TButton>(*this, control_id::kFolderButtonFirst + row);
  controls.BrowseButton->SetBounds(edit.Left() + edit.Width() + 1, edit.Top(), kBrowseWidth, edit.Height());
  controls.BrowseButton->SetCaption("...");
}

std::unique_ptr<TCheckBox> TFormSetup::AddOptionCheckBox(const std::string& caption, int id) {
  auto box = std::make_unique<TCheckBox>(*this, id);
  box->SetCaption(caption);
  box->SetBounds(LayoutLeft, LayoutTop, LayoutWidth, kCheckBoxHeight);
  if (!HasFocusedControl(*this)) box->SetFocus();
  LayoutTop = BottomOf(*box) + kRowGap;
  return box;
}

// --- folder page

void TFormSetup::BuildFolderRows() {
  FolderRows.clear();
  FolderRows.resize(Folders.Special.size());
  for (size_t i = 0; i < Folders.Special.size(); ++i) {
    TFolderRow& row = FolderRows[i];
    AddFolderRow(Folders.Special[i].Caption, static_cast<int>(i), row);
    row.PathEdit->SetText(Folders.Special[i].Path);
    row.BrowseButton->OnClick = [this, i] { BtnFolderClick(i); };
  }
}

void TFormSetup::StoreFolderRows() {
  // As typed: an empty or malformed path meets its consequences in the installation. Only the
  // spelling of a folder on a drive is the system's, since "C:/Demo" and "C:\\Demo\\" name the
  // folder that the log, the update and the uninstaller must know as "C:\Demo".
  for (size_t i = 0; i < FolderRows.size() && i < Folders.Special.size(); ++i) {
    if (FolderRows[i].PathEdit) Folders.Special[i].Path = SpelledOutTypedFolder(FolderRows[i].PathEdit->Text());
  }
}

void TFormSetup::BtnFolderClick(size_t row) {
  if (row >= FolderRows.size() || row >= Folders.Special.size() || !FolderRows[row].PathEdit) return;
  // The picker's own message loop would take a second queued "..." click and open a picker in
  // the picker, whose one choice then lands in two rows.
  if (choosing_folder_ || Page != TWizardPage::kFolders) return;
  choosing_folder_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{choosing_folder_};
  // OK replaces what was typed; Path itself waits for Proceed.
  std::string path = FolderRows[row].PathEdit->Text();
  const bool chosen = ChooseFolder(Handle(), Messages, Folders.Special[row].Caption, path);
  // The rows may have gone meanwhile (a Back or Cancel click taken by the picker's loop).
  if (chosen && row < FolderRows.size() && FolderRows[row].PathEdit) FolderRows[row].PathEdit->SetText(path);
}

// --- file-type page

void TFormSetup::BuildFileTypeChecks() {
  FileTypeChecks.clear();
  std::vector<TFileType>& types = Script.FileTypes;
  FileTypeChecks.resize(types.size());
  for (size_t i = 0; i < types.size(); ++i) {
    // A type known only from the earlier installation is not offered; it keeps its Register.
    if (types[i].LogOnly) continue;
    FileTypeChecks[i] = AddOptionCheckBox(types[i].DisplayText, control_id::kFileTypeCheckFirst + static_cast<int>(i));
    FileTypeChecks[i]->SetChecked(types[i].Register);
  }
}

void TFormSetup::StoreFileTypeChecks() {
  for (size_t i = 0; i < FileTypeChecks.size() && i < Script.FileTypes.size(); ++i) {
    if (FileTypeChecks[i]) Script.FileTypes[i].Register = FileTypeChecks[i]->Checked();
  }
}

}  // namespace vantrell
