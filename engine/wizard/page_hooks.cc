// Steps of the pages that come with their own units: the licence text, the size line and the
// tree's handlers of the components page and the rows of the advanced pages. Each unit replaces
// its definitions here when it arrives; until then a step does the least that keeps the wizard
// sound.
#include "engine/setup/form_setup.h"

namespace vantrell {

void TFormSetup::LoadLicense() { MemoLicense.LoadFromFile(LicenseTempPath); }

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

}  // namespace vantrell
