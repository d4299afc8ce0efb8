// UnPentaro.exe: started with the path of an installation log as its only argument.
#include <windows.h>

#include <cstdlib>

#include "engine/uninstall/uninstaller.h"

// As in Setup.exe: no verbose terminate handler, whose demangler would double the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return vantrell::RunUninstaller(GetCommandLineA()); }
