#pragma once
// The program from start to end: argument check, main window, preparation, message loop.

#include <string>

namespace vantrell {

// The text and caption of the refusal box shown for wrong arguments.
inline constexpr const char* kRefusalText =
    "This executable is part of an installation program and serves no purpose on its own.";
inline constexpr const char* kRefusalCaption = "Mirelda Vantrell";

// Runs the engine on the process's command line; returns the exit code.
int RunSetup(const std::string& command_line);

}  // namespace vantrell
