// Steps of the pages that come with their own units: the licence text, the installation, the
// size line and the tree's handlers of the components page, the rows of the advanced pages and
// the end pages' buttons. Each unit replaces its definitions here when it arrives; until then
// a step does the least that keeps the wizard sound.
#include "engine/setup/form_setup.h"

namespace vantrell {

void TFormSetup::LoadLicense() { MemoLicense.LoadFromFile(LicenseTempPath); }

void TFormSetup::RunInstallation() {}

std::string TFormSetup::SizeLine() { return ""; }

void TFormSetup::CheckComponentsDetailClick() {}
void TFormSetup::TreeComponentsChange(TTreeNode*) {}
void TFormSetup::TreeComponentsMouseDown(TMouseButton, int, int) {}
void TFormSetup::TreeComponentsKeyDown(WORD&) {}

void TFormSetup::BuildFolderRows() {}
void TFormSetup::StoreFolderRows() {}
void TFormSetup::DestroyFolderRows() {}
void TFormSetup::BuildFileTypeChecks() {}
void TFormSetup::StoreFileTypeChecks() {}
void TFormSetup::DestroyFileTypeChecks() {}

void TFormSetup::BtnDoneClick() { Close(); }
void TFormSetup::BtnRebootNowClick() { Close(); }

}  // namespace vantrell
