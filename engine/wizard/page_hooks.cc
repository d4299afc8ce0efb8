// Steps of the pages that come with their own units: the installation and the end pages'
// buttons. Each unit replaces its definitions here when it arrives; until then a step does the
// least that keeps the wizard sound.
#include "engine/setup/form_setup.h"

namespace vantrell {

void TFormSetup::RunInstallation() {}

void TFormSetup::BtnDoneClick() { Close(); }
void TFormSetup::BtnRebootNowClick() { Close(); }

}  // namespace vantrell
