#pragma once
// The five header files of a package and their one order: the order in which vpack packs them,
// the engine extracts them to the temporary folder, and both number them as data files 0..h-1.

#include <string>

#include "core/script/header_fields.h"

namespace vantrell {

// Icon, readme, licence, support library, background picture. An empty name is no file and takes
// no number; the picture counts only when the background is enabled.
inline constexpr std::string HeaderFields::* kHeaderFileOrder[] = {
    &HeaderFields::IconFile,    &HeaderFields::ReadmeFile,     &HeaderFields::LicenseFile,
    &HeaderFields::LibraryFile, &HeaderFields::BackgroundFile,
};

// Whether the header file `field` of kHeaderFileOrder is part of a package with or without the
// background.
constexpr bool IsHeaderFileUsed(std::string HeaderFields::* field, bool background_enabled) {
  return background_enabled || field != &HeaderFields::BackgroundFile;
}

}  // namespace vantrell
