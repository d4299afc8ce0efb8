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

// Another program of the Windows build (such as "Setup.exe"), found in the same order: the file
// that `variable` names, `file_name` beside the running program, then in the folder of the
// Windows build's programs that this tree made (VANTRELL_SHIPPED_DIR).
std::optional<std::string> ShippedProgramPath(const char* file_name, const char* variable);

}  // namespace vantrell::vpack
