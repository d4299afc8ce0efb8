#pragma once
// Loading libraries so that none is taken from the program's own folder, the current folder or
// the temporary folder, where anyone may have placed a file of the same name.

#include <windows.h>

#include <string>

namespace vantrell {

// Limits the process's library search to the system folder (and folders named explicitly),
// also for the libraries that Windows components load on their own. Call first thing.
void RestrictLibrarySearch();

// A system library, by its full path in the system folder; null when it does not load.
HMODULE LoadSystemLibrary(const char* name);

// A library by its full path, with its own folder and the system folder searched for the
// libraries it needs; null when it does not load.
HMODULE LoadLibraryFrom(const std::string& path);

}  // namespace vantrell
