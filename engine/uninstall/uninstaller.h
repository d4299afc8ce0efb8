#pragma once
// UnPentaro.exe: removes one installation, started with the path of its log.

#include <string>

namespace vantrell {

// The window class of the progress window, by which tests find it.
inline constexpr const char* kUninstallWindowClass = "TFormUninstall";

// Set in the environment of the copy that runs from the temporary folder: the handle (decimal)
// of the process that started it, which the copy waits for so that it can delete that file.
inline constexpr const char* kParentVariable = "VANTRELL_UNINSTALL_PARENT";

// Runs the uninstaller on the process's command line; returns the exit code.
int RunUninstaller(const std::string& command_line);

}  // namespace vantrell
