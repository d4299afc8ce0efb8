// Setup.exe: started with the path of a package file as its only argument.
#include <windows.h>

#include "engine/setup/program.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) { return vantrell::RunSetup(GetCommandLineA()); }
