// The wizard's pages: sets of controls of the one window that are shown while the others are
// hidden, with Back and Proceed bound to the operations of the page that is shown.
#include <windows.h>

#include <vector>

#include "core/package/message_ids.h"
#include "engine/wizard/form_setup.h"

namespace vantrell {

void TFormSetup::BindWizardHandlers() {
  OnPaint = [this](HDC dc) { FormPaint(dc); };
  // The close box, the system menu and WM_CLOSE from another program (End task) alike: the
  // installation is not left half done, and its prompts are not left unanswered.
  OnCloseQuery = [this] { return !installation_running_; };
  BtnInstall.OnClick = [this] { BtnInstallClick(); };
  BtnReadme.OnClick = [this] { BtnReadmeClick(); };
  BtnComponents.OnClick = [this] { BtnComponentsClick(); };
  BtnAdvanced.OnClick = [this] { BtnAdvancedClick(); };
  BtnLicenseYes.OnClick = [this] { BtnLicenseYesClick(); };
  BtnDone.OnClick = [this] { BtnDoneClick(); };
  BtnRebootNow.OnClick = [this] { BtnRebootNowClick(); };
  for (TButton* button : {&BtnExit, &BtnLicenseNo, &BtnAbort, &BtnRebootLater})
    button->OnClick = [this] { BtnExitClick(); };
  CheckComponentsDetail.OnClick = [this] { CheckComponentsDetailClick(); };
  TreeComponents.OnChange = [this](TTreeNode* node) { TreeComponentsChange(node); };
  TreeComponents.OnMouseDown = [this](TMouseButton button, int x, int y) {
    TreeComponentsMouseDown(button, x, y);
  };
  TreeComponents.OnKeyDown = [this](WORD& key) { TreeComponentsKeyDown(key); };
  // Detail nodes are filled as they first open, and forgotten as they go.
  TreeComponents.OnExpanding = [this](TTreeNode* node, bool&) { FillDetailNode(node); };
  TreeComponents.OnDeletion = [this](TTreeNode* node) { UnfilledDetailNodes.erase(node); };
}

// --- main page

namespace {

// The main page: its buttons, the hint label and the previous-installation labels.
std::vector<TControl*> MainPageControls(TFormSetup& form) {
  std::vector<TControl*> controls = {&form.BtnInstall, &form.BtnReadme, &form.BtnComponents,
                                     &form.BtnAdvanced, &form.BtnExit,  &form.LabelHint};
  for (const auto& label : form.PreviousInstallLabels) controls.push_back(label.get());
  return controls;
}

}  // namespace

void TFormSetup::HideMainPage() {
  for (TControl* control : MainPageControls(*this)) control->Hide();
}

void TFormSetup::ShowMainPage() {
  for (TControl* control : MainPageControls(*this)) control->Show();
  BtnBack.Hide();
  BtnProceed.Hide();
  BtnAbort.Hide();
  SetPage(TWizardPage::kMain);
}

void TFormSetup::SetPage(TWizardPage page) {
  Page = page;
  PageChanged();
}

void TFormSetup::BtnExitClick() { Close(); }

void TFormSetup::StartInstallation() {
  // Once per process: a second click queued behind the first finds the installation started.
  if (installation_started_) return;
  installation_started_ = true;
  SetPage(TWizardPage::kProgress);
  Seams.StartInstallation ? Seams.StartInstallation() : RunInstallation();
}

void TFormSetup::BtnInstallClick() {
  if (Page != TWizardPage::kMain || installation_started_) return;
  if (!HeaderFiles[kLicenseFile].TempPath.empty()) {
    EnterLicensePage();
    return;
  }
  HideMainPage();
  StartInstallation();
}

// --- licence page

namespace {

void SetLicenseTexts(TFormSetup& form) {
  form.LabelLicense.SetCaption(form.Messages.Get(msg::kLicenseQuestion));
  form.BtnLicenseYes.SetCaption(form.Messages.Get(msg::kLicenseYes));
  form.BtnLicenseNo.SetCaption(form.Messages.Get(msg::kLicenseNo));
}

}  // namespace

void TFormSetup::EnterLicensePage() {
  HideMainPage();
  try {
    LoadLicense();
  } catch (...) {
    // Not a page half built: back to the main page, and the error is reported.
    ShowMainPage();
    throw;
  }
  SetLicenseTexts(*this);
  LabelLicense.Show();
  BtnLicenseYes.Show();
  BtnLicenseNo.Show();
  MemoLicense.Show();
  MemoLicense.SetFocus();
  BtnBack.OnClick = [this] { BackFromLicense(); };
  BtnBack.Show();
  SetPage(TWizardPage::kLicense);
}

namespace {

void HideLicensePage(TFormSetup& form) {
  form.MemoLicense.Hide();
  form.LabelLicense.Hide();
  form.BtnLicenseNo.Hide();
  form.BtnLicenseYes.Hide();
  form.BtnBack.Hide();
}

}  // namespace

void TFormSetup::BtnLicenseYesClick() {
  if (Page != TWizardPage::kLicense || installation_started_) return;
  HideLicensePage(*this);
  StartInstallation();
}

void TFormSetup::BackFromLicense() {
  HideLicensePage(*this);
  ShowMainPage();
}

// --- components page

void TFormSetup::BtnComponentsClick() {
  HideMainPage();
  TreeComponents.Show();
  MemoComponent.Show();
  BtnBack.OnClick = [this] { BackFromComponentsMain(); };
  BtnProceed.OnClick = [this] { ComponentsProceed(); };
  LabelLicense.SetCaption(SizeLine());
  LabelLicense.Show();
  BtnBack.Show();
  BtnProceed.Show();
  BtnAbort.Show();
  for (auto it = Script.Components.rbegin(); it != Script.Components.rend(); ++it) it->SavedSelected = it->Selected;
  SetPage(TWizardPage::kComponents);
}

void TFormSetup::EnterComponentsFromAdvanced() {
  BtnComponentsClick();
  BtnBack.OnClick = [this] { BackFromComponentsAdvanced(); };
  CheckComponentsDetail.Show();
  CheckComponentsDetail.SetChecked(false);  // a change runs CheckComponentsDetailClick
}

namespace {

// Leaving by Back: the selection that was in force when the page was entered.
void LeaveComponentsPage(TFormSetup& form) {
  form.CheckComponentsDetail.Hide();
  form.TreeComponents.Hide();
  form.MemoComponent.Hide();
  form.LabelLicense.Hide();
  for (auto it = form.Script.Components.rbegin(); it != form.Script.Components.rend(); ++it)
    it->Selected = it->SavedSelected;
  form.UpdateRequired();
}

}  // namespace

void TFormSetup::BackFromComponentsMain() {
  LeaveComponentsPage(*this);
  ShowMainPage();
}

void TFormSetup::BackFromComponentsAdvanced() {
  LeaveComponentsPage(*this);
  if (!Script.FileTypes.empty()) {
    EnterFileTypePage();
  } else if (!Folders.Special.empty()) {
    BtnAdvancedClick();
  } else {
    // The folder page was passed over on the way here: entering it would come straight back.
    ShowMainPage();
  }
  BuildComponentTree(true);
  DetailNodesBuilt = false;
}

void TFormSetup::ComponentsProceed() {
  TreeComponents.Hide();
  MemoComponent.Hide();
  CheckComponentsDetail.Hide();
  BtnProceed.Hide();
  BtnAbort.Hide();
  SetLicenseTexts(*this);
  BtnLicenseYes.Show();
  BtnLicenseNo.Show();
  MemoLicense.Show();
  MemoLicense.SetFocus();
  BtnBack.OnClick = [this] { BackFromLicense(); };
  SetPage(TWizardPage::kLicense);
  if (HeaderFiles[kLicenseFile].TempPath.empty()) {
    BtnLicenseYesClick();
    return;
  }
  try {
    LoadLicense();
  } catch (...) {
    BackFromLicense();
    throw;
  }
}

// --- folder and file-type pages

void TFormSetup::BtnAdvancedClick() {
  HideMainPage();
  LayoutTop = LabelIdentity.Top();
  LayoutLeft = ClientWidth() / 3;
  LayoutWidth = ClientWidth() - LayoutLeft - 7;
  BuildFolderRows();
  BtnBack.OnClick = [this] { BackFromFolders(); };
  BtnProceed.OnClick = [this] { FoldersProceed(); };
  BtnBack.Show();
  BtnProceed.Show();
  BtnAbort.Show();
  SetPage(TWizardPage::kFolders);
  if (Folders.Special.empty()) BtnProceed.Click();
}

void TFormSetup::BackFromFolders() {
  FolderRows.clear();
  ShowMainPage();
}

void TFormSetup::FoldersProceed() {
  StoreFolderRows();
  RefreshFolderPaths();
  if (!Script.FileTypes.empty()) {
    EnterFileTypePage();
    return;
  }
  FolderRows.clear();
  BuildComponentTree(false);
  EnterComponentsFromAdvanced();
}

void TFormSetup::EnterFileTypePage() {
  FolderRows.clear();
  LabelIdentity.SetCaption(Messages.Get(msg::kFileTypePageHeading));
  LabelIdentity.Show();
  LayoutLeft = 28;
  LayoutTop = LabelIdentity.Top() + LabelIdentity.Height() + 7;
  BuildFileTypeChecks();
  BtnBack.OnClick = [this] { BackFromFileTypes(); };
  BtnProceed.OnClick = [this] { FileTypesProceed(); };
  BtnBack.Show();
  BtnProceed.Show();
  BtnAbort.Show();
  SetPage(TWizardPage::kFileTypes);
}

void TFormSetup::BackFromFileTypes() {
  FileTypeChecks.clear();
  LabelIdentity.Hide();
  if (Folders.Special.empty()) {
    ShowMainPage();  // as from the components page: the folder page would come straight back
  } else {
    BtnAdvancedClick();
  }
}

void TFormSetup::FileTypesProceed() {
  StoreFileTypeChecks();
  FileTypeChecks.clear();
  LabelIdentity.Hide();
  BuildComponentTree(false);
  EnterComponentsFromAdvanced();
}

}  // namespace vantrell
