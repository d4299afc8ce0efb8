#pragma once
// Where the engine puts its temporary copies of the header files.

#include <optional>
#include <string>

namespace vantrell {

// `system_temp` is what the system reported (nothing when the call failed); `own_folder` is the
// folder of the engine's own file, ending in a backslash. The result always ends in a backslash.
std::string ChooseTempFolder(const std::optional<std::string>& system_temp, const std::string& own_folder);

// The folder part of a path, up to and including its last backslash.
std::string FolderOf(const std::string& path);

}  // namespace vantrell
