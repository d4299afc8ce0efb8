#pragma once
// The uninstaller a package carries when its manifest names none.

#include <optional>
#include <string>

namespace vantrell::vpack {

// The environment variable that names the default uninstaller; set but empty, there is none.
inline constexpr const char* kUninstallerVariable = "VPACK_UNINSTALLER";

// In this order: the file that VPACK_UNINSTALLER names; "UnPentaro.exe" beside the running
// program (where a publisher's copy of the tools has it); the one this build tree made, named at
// configure time (VANTRELL_DEFAULT_UNINSTALLER). Nothing when none of them exists.
std::optional<std::string> DefaultUninstallerPath();

}  // namespace vantrell::vpack
