#pragma once
// Reads a package the way the engine does: the head and header blocks, the header fields, the
// header files and the script sections, with the core reader and the same decoders.

#include <functional>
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
#include "tools/vpack/entry_reader.h"

namespace vantrell::vpack {

// A header file's block in volume 1; it is inflated in pieces when needed (ReadHeaderFile), so a
// block that inflates to far more than its size never sits in memory whole.
struct HeaderFileContent {
  std::string Name;
  uint32_t Position = 0;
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

// Opens `path` and reads everything up to the entries; header files are passed over, not
// inflated. Failures throw the reader's errors, with a message that names the package (zlib
// errors become EPackageDamaged).
std::unique_ptr<OpenedPackage> OpenPackage(const std::string& path);

// Inflates header file `index` in pieces as ReadEntry does, with the size the script states for it
// as the limit.
EntryCheck ReadHeaderFile(OpenedPackage& package, size_t index, bool crc,
                          const std::function<void(const char*, size_t)>& piece);

// Where data file `index` is read from (a header file's block or an entry) and the size the script
// states for it, which limits the read; nullopt for a data file without either.
struct EntryPlace {
  uint32_t Position = 0;
  uint64_t Limit = 0;
};
std::optional<EntryPlace> EntryPlaceOf(const OpenedPackage& package, size_t index);

// Volume number (from 1) and offset of a global position.
std::pair<int, uint32_t> VolumeOffset(int32_t volume_size, uint32_t position);

// Name of data file `index` as the package stores it.
std::string DataFileNameOf(const OpenedPackage& package, size_t index);

}  // namespace vantrell::vpack
