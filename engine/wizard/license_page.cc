// The licence text of the licence page and the readme, which the shell opens in the program
// associated with its type.
#include <windows.h>
#include <shellapi.h>

#include "engine/setup/form_setup.h"

namespace vantrell {

// Rich text first; a file that is not rich text is shown as plain text in the window font.
void TFormSetup::LoadLicense() { MemoLicense.LoadFromFile(LicenseTempPath); }

void TFormSetup::BtnReadmeClick() {
  // A readme that could not be extracted has no path: there is nothing to open.
  if (ReadmeTempPath.empty()) return;
  if (ShellOpen) {
    ShellOpen(Handle(), "open", ReadmeTempPath, SW_SHOWMAXIMIZED);
    return;
  }
  // Nothing is shown when no program opens the file.
  ShellExecuteA(Handle(), "open", ReadmeTempPath.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

}  // namespace vantrell
