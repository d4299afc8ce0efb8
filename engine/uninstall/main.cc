// UnPentaro.exe: started with the path of an installation log as its only argument.
#include <windows.h>

#include "engine/setup/case_rule_win32.h"
#include "engine/uninstall/uninstaller.h"
#include "ui/system_library.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // It runs from the temporary folder too: no library may come from there.
  vantrell::RestrictLibrarySearch();
  vantrell::InstallWin32CaseRule();
  return vantrell::RunUninstaller(GetCommandLineA());
}
