#pragma once
// Reads a package the way the engine does: the head and header blocks, the header fields, the
// header files and the script sections, with the core reader and the same decoders.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/package/messages.h"
#include "core/package/package.h"
#include "core/package/volume_io.h"
#include "core/script/background_settings.h"
#include "core/script/header_fields.h"
#include "core/script/setup_script.h"

namespace vantrell::vpack {

struct HeaderFileContent {
  std::string Name;
  std::optional<std::string> Bytes;  // empty when the block could not be inflated
  std::string Error;
};

struct OpenedPackage {
  StdioVolumeHost Host;
  Package Reader{Host};
  HeaderBlocks Header;
  MessageTable Messages;
  HeaderFields Fields;
  std::optional<TBackgroundSettings> Background;
  std::vector<HeaderFileContent> HeaderFiles;
  SetupScript Script;
};

// Opens `path` and reads everything up to the entries. A header file that cannot be inflated is
// noted in HeaderFiles (its block length is known, so reading goes on); every other failure throws
// the reader's error.
std::unique_ptr<OpenedPackage> OpenPackage(const std::string& path);

// Volume number (from 1) and offset of a global position.
std::pair<int, uint32_t> VolumeOffset(int32_t volume_size, uint32_t position);

// Name of data file `index` as the package stores it.
std::string DataFileNameOf(const OpenedPackage& package, size_t index);

}  // namespace vantrell::vpack
