#pragma once
// Packages for the engine's tests, built from manifest text with vpack's library. A unit of its
// own: the manifest's headers and the control layer's name some constants alike.

#include <string>

namespace vantrell::install_test {

// Builds `toml` (relative paths from `base_folder`) into `output`; returns `output`. Throws what
// vpack's builder throws.
std::string BuildManifestPackage(const std::string& toml, const std::string& base_folder, const std::string& output);

}  // namespace vantrell::install_test
