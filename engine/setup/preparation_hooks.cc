// Call points of the preparation for windows and readers that come with their own units: the
// background window and the reader of an earlier installation's log. Each unit replaces its
// definition here when it arrives; until then the step has nothing to do.
#include "engine/setup/form_setup.h"

namespace vantrell {

// Takes over the folders, selections and records of an earlier installation of the product.
void TFormSetup::ReadPreviousLog() {}

}  // namespace vantrell
