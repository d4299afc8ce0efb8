// The licence text of the licence page and the readme, which the shell opens in the program
// associated with its type.
#include <windows.h>
#include <shellapi.h>

#include "engine/wizard/form_setup.h"

namespace vantrell {

// Rich text first; a file that is not rich text is shown as plain text in the window font.
void TFormSetup::LoadLicense() { MemoLicense.LoadFromFile(HeaderFiles[kLicenseFile].TempPath); }

void TFormSetup::BtnReadmeClick() {
  const std::string& readme = HeaderFiles[kReadmeFile].TempPath;
  // A readme that could not be extracted has no path: there is nothing to open.
  if (readme.empty()) return;
  if (Seams.ShellOpen) {
    Seams.ShellOpen(Handle(), "open", readme, SW_SHOWMAXIMIZED);
    return;
  }
  // Nothing is shown when no program opens the file.
  ShellExecuteA(Handle(), "open", readme.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}

}  // namespace vantrell
