#pragma once
// The engine's temporary folder on Windows: what the system reports, and the private folder
// inside it that holds the header files' copies (and the support library) during one run.

#include <optional>
#include <string>

namespace vantrell {

// GetTempPathA's folder; nothing when the call fails or the path does not fit its buffer.
std::optional<std::string> SystemTempPath();

// Creates a new folder with an unpredictable name inside `parent` (which ends in a backslash)
// and returns its path with a trailing backslash; a name that exists already is never taken.
// Empty when no folder could be created there.
std::string CreatePrivateFolder(const std::string& parent);

// Deletes `folder` with everything in it; what cannot be deleted stays.
void RemoveFolderTree(const std::string& folder);

}  // namespace vantrell
