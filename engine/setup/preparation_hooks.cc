// Call points of the preparation for windows that come with their own units: the background
// window. Each unit replaces its definition here when it arrives; until then the step has
// nothing to do.
#include "engine/setup/form_setup.h"

namespace vantrell {

// Shows the full-screen background window behind the wizard (BackgroundEnabled is set).
void TFormSetup::ShowBackgroundWindow() {}

}  // namespace vantrell
