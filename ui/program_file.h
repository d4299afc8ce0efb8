#pragma once
// The running program's own file, which the error box names, the uninstaller copies and the
// engine deletes when it ends.

#include <string>

namespace vantrell {

// The full path of the running program's file (GetModuleFileNameA of the process's module), or
// an empty text when the system gives none or it does not fit in MAX_PATH characters.
std::string ProgramPath();

}  // namespace vantrell
