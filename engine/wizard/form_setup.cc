// The main window's construction: its controls in creation order, their places and start states,
// and the window procedure, which routes the About entry of the system menu.
#include "engine/wizard/form_setup.h"

#include "engine/wizard/control_ids.h"
#include "engine/wizard/tree_images.h"

namespace vantrell {

// Members are built in the order the class declares them, whatever the order here. Since package_
// is given volume_host_, that one must be declared first. The controls take *this as their parent,
// which relies on the TForm base being constructed before them.
TFormSetup::TFormSetup(TApplication& application, std::string package_path)
    : TForm(control_id::kMainWindowClass),
      SupportLibrary([this](const std::string& text) { ShowSupportLibraryError(Handle(), text); }),
      ImagesComponents(16, 16),
      ImagesCheck(16, 16),
      ImageIconTop(*this),
      ImageIconBottom(*this),
      LabelLicense(*this),
      LabelIdentity(*this),
      LabelHint(*this),
      LabelDone(*this),
      LabelReboot(*this),
      MemoLicense(*this, control_id::kMemoLicense),
      TreeComponents(*this, control_id::kTreeComponents),
      MemoComponent(*this, control_id::kMemoComponent),
      BtnBack(*this, control_id::kBtnBack),
      BtnExit(*this, control_id::kBtnExit),
      BtnLicenseYes(*this, control_id::kBtnLicenseYes),
      BtnProceed(*this, control_id::kBtnProceed),
      BtnInstall(*this, control_id::kBtnInstall),
      BtnReadme(*this, control_id::kBtnReadme),
      BtnAdvanced(*this, control_id::kBtnAdvanced),
      BtnLicenseNo(*this, control_id::kBtnLicenseNo),
      BtnAbort(*this, control_id::kBtnAbort),
      BtnComponents(*this, control_id::kBtnComponents),
      CheckComponentsDetail(*this, control_id::kCheckComponentsDetail),
      BtnDone(*this, control_id::kBtnDone),
      BtnRebootNow(*this, control_id::kBtnRebootNow),
      BtnRebootLater(*this, control_id::kBtnRebootLater),
      application_(application),
      package_path_(std::move(package_path)),
      volume_host_([this](int volume) { return AskForVolume(volume); }),
      package_(volume_host_) {
  SetClientSize(511, 302);
  LayOutControls();
  // Bound last, so the setters in LayOutControls run before the wizard's handlers are attached.
  BindWizardHandlers();
}

TFormSetup::~TFormSetup() = default;

// Positions, start states and tab orders of the form's controls.
void TFormSetup::LayOutControls() {
  // Transparent labels let the bands that FormPaint draws show through behind the text.
  for (TLabel* label : {&LabelLicense, &LabelIdentity, &LabelHint, &LabelDone, &LabelReboot})
    label->SetTransparent(true);
  ImageIconTop.SetBounds(473, 7, 32, 32);
  ImageIconBottom.SetBounds(7, 265, 32, 32);
  // Only the position counts here: the width and height of zero are left to the automatic sizing
  // switched on next.
  LabelLicense.SetBounds(7, 247, 0, 0);
  LabelLicense.SetAutoSize(true);
  LabelLicense.Hide();
  LabelIdentity.SetBounds(7, 70, 0, 0);
  LabelIdentity.SetAutoSize(true);
  LabelHint.SetAutoSize(false);
  // A fixed box, as wrapping needs a set width. It ends at 259 + 246 = 505, the right edge shared
  // by the memos and the top icon, and at row 260, above the buttons at 266.
  LabelHint.SetBounds(259, 126, 246, 134);
  LabelHint.SetWordWrap(true);
  for (TLabel* label : {&LabelDone, &LabelReboot}) {
    label->SetAutoSize(false);
    label->SetAlignment(TAlignment::kCenter);
    label->Hide();
  }
  LabelDone.SetBounds(7, 112, 498, 15);
  LabelReboot.SetBounds(7, 147, 498, 15);

  AddComponentImages(ImagesComponents);
  AddCheckImages(ImagesCheck);
  // Top-level nodes without lines or buttons until the files are shown.
  TreeComponents.SetShowRoot(false);
  TreeComponents.SetIndent(19);
  // Two separate lists: this one holds the node pictures chosen by ImageIndex and SelectedIndex,
  // the next one the tick pictures chosen by StateIndex.
  TreeComponents.SetImages(&ImagesComponents);
  TreeComponents.SetStateImages(&ImagesCheck);

  struct Placement {
    TWinControl* control;
    int left, top, width, height;
    bool visible;
    int tab_order;
  };
  MemoLicense.SetReadOnly(true);
  MemoLicense.SetVerticalScrollBar(true);
  MemoComponent.SetReadOnly(true);
  MemoComponent.SetWantReturns(false);

  // Several controls share a place because they belong to different pages: BtnBack and BtnExit
  // both start at 49, 266, and MemoLicense and TreeComponents at 7, 7. Whoever shows one must hide
  // the other. The last column uses each number from 0 to 16 once, so a new control needs a number
  // of its own.
  const Placement placements[] = {
      {&MemoLicense, 7, 7, 498, 238, false, 5},
      {&TreeComponents, 7, 7, 498, 182, false, 12},
      {&MemoComponent, 7, 190, 498, 56, false, 8},
      {&BtnBack, 49, 266, 106, 29, false, 9},
      {&BtnExit, 49, 266, 200, 29, true, 4},
      {&BtnLicenseYes, 252, 266, 120, 29, false, 6},
      {&BtnProceed, 287, 266, 106, 29, false, 10},
      {&BtnInstall, 49, 126, 200, 29, true, 0},
      {&BtnReadme, 49, 161, 200, 29, true, 1},
      {&BtnAdvanced, 49, 231, 200, 29, true, 3},
      {&BtnLicenseNo, 385, 266, 120, 29, false, 7},
      {&BtnAbort, 399, 266, 106, 29, false, 11},
      {&BtnComponents, 49, 196, 200, 29, true, 2},
      {&CheckComponentsDetail, 161, 273, 120, 17, false, 13},
      {&BtnDone, 196, 140, 120, 29, false, 14},
      {&BtnRebootNow, 129, 175, 120, 29, false, 15},
      {&BtnRebootLater, 262, 175, 120, 29, false, 16},
  };
  for (const Placement& p : placements) {
    p.control->SetBounds(p.left, p.top, p.width, p.height);
    p.control->SetVisible(p.visible);
    p.control->SetTabOrder(p.tab_order);
  }
  // Four buttons are marked as default, but of these only BtnInstall is visible at the start. The
  // pages must not show two of them together, or it is unclear which one Enter presses.
  BtnProceed.SetDefault(true);
  BtnInstall.SetDefault(true);
  BtnDone.SetDefault(true);
  BtnRebootNow.SetDefault(true);
  BtnRebootLater.SetCancel(true);
}

LRESULT TFormSetup::WndProc(UINT message, WPARAM w_param, LPARAM l_param) {
  // The command is compared whole: the entry's identifier lies in the bits the system keeps
  // for its own commands.
  if (message == WM_SYSCOMMAND && w_param == kAboutCommand) {
    // Returning 0 without calling the base keeps the command from the default handling. Other
    // system commands, such as moving or closing the window, still reach TForm::WndProc.
    ShowAbout();
    return 0;
  }
  return TForm::WndProc(message, w_param, l_param);
}

}  // namespace vantrell
