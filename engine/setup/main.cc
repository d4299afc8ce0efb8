// Setup.exe: started with the path of a package file as its only argument.
#include <windows.h>

#include <cstdlib>

#include "engine/setup/program.h"

// Every error is caught and reported by the program; an exception that still escapes ends the
// process without the runtime's verbose report, whose name demangler would double the size of
// the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return vantrell::RunSetup(GetCommandLineA()); }
