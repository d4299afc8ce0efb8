#pragma once
// What a package holds, for people (text) and programs (JSON).

#include <string>

#include "tools/vpack/package_reader.h"

namespace vantrell::vpack {

std::string InspectText(const OpenedPackage& package);
std::string InspectJson(const OpenedPackage& package);

// "1.2.3.4", or "none".
std::string VersionText(const TDataFileVersion& version);
// "2024-05-01 12:30:00" of a DOS date-time.
std::string DosDateText(uint32_t dos);

}  // namespace vantrell::vpack
