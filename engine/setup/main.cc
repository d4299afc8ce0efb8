// Setup.exe: started with the path of a package file as its only argument.
#include <windows.h>

#include "engine/setup/case_rule_win32.h"
#include "engine/setup/program.h"
#include "ui/system_library.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Started from a downloads folder: no library may come from there, nor from the current folder.
  vantrell::RestrictLibrarySearch();
  vantrell::InstallWin32CaseRule();
  return vantrell::RunSetup(GetCommandLineA());
}
