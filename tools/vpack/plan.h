#pragma once
// Turns a manifest into everything the package holds except the data files' bytes: the header
// texts, the numbered data files and the script records, after refusing whatever the engine could
// not read.

#include <optional>
#include <string>
#include <vector>

#include "core/script/header_fields.h"
#include "core/script/setup_script.h"
#include "tools/vpack/manifest.h"

namespace vantrell::vpack {

struct PlannedDataFile {
  std::string Source;
  std::string Name;
  bool HeaderFile = false;  // extracted at start-up; no entry of its own
  std::optional<TDataFileVersion> Version;
  std::string Where;
};

struct PackagePlan {
  std::string MessagesText;  // lines ended by CR LF
  HeaderFields Fields;
  bool BackgroundEnabled = false;
  TBackgroundSettings Background;
  std::vector<PlannedDataFile> DataFiles;  // in index order: header files, others, the uninstaller
  size_t HeaderCount = 0;
  // Records of every section; the data file arrays are left for the builder.
  SetupScript Script;
  std::vector<std::string> Warnings;
};

// Throws ManifestError listing every refusal, each naming its manifest entry.
PackagePlan PlanPackage(const Manifest& manifest);

}  // namespace vantrell::vpack
