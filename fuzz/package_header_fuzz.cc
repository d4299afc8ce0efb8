// Damaged package input must end in an engine error, never a crash, a hang or a runaway allocation.
//
// Input: one byte (low three bits: the number of volumes less one), two bytes of volume size
// (0: one file), then the package, cut into volumes of that size (the last takes the rest). The
// target reads the package as extract does: the header blocks, the header files as entries, the
// script, and then every data file's entry up to the size the script states.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/package/memory_volume.h"
#include "core/package/package.h"
#include "core/package/streams.h"
#include "core/script/header_fields.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"
#include "core/util/exceptions.h"

namespace {

using namespace vantrell;

// Reads one entry in pieces, stopping past `limit` bytes as the tools do.
void ReadEntry(Package& package, uint32_t position, uint64_t limit) {
  package.SeekPackage(position);
  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  TDecompressionStream inflater(entry);
  char buffer[4096];
  uint64_t size = 0;
  for (int32_t n; (n = inflater.Read(buffer, sizeof buffer)) > 0;) {
    size += static_cast<uint64_t>(n);
    if (size > limit) return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t volumes = (data[0] & 7) + 1;
  size_t volume_size = size_t(data[1]) | size_t(data[2]) << 8;
  if (volume_size != 0) volume_size = std::max<size_t>(volume_size, 152);
  std::string package(reinterpret_cast<const char*>(data + 3), size - 3);
  // The package's own VolumeSize field agrees with the cut unless the input's DataOffset points
  // elsewhere; both ways are worth reading.
  if (package.size() >= 148) {
    uint32_t data_offset;
    std::memcpy(&data_offset, package.data() + kDataOffsetPosition, 4);
    const int32_t field = static_cast<int32_t>(volume_size);
    if (data_offset <= package.size() - 4 && data_offset >= 148) std::memcpy(&package[data_offset], &field, 4);
  }
  MemoryVolumeHost host;
  for (size_t k = 1, at = 0; k <= volumes && at <= package.size(); ++k) {
    const size_t n = volume_size == 0 || k == volumes ? package.size() - at : std::min(volume_size, package.size() - at);
    host.files[k == 1 ? "fuzz.pkg" : VolumeFileName("fuzz.pkg", static_cast<int>(k))] = package.substr(at, n);
    at += n;
    if (volume_size == 0) break;
  }
  Package reader(host);
  SetupScript script;
  std::vector<uint32_t> header_files;
  try {
    reader.Open("fuzz.pkg");
    HeaderBlocks blocks = reader.ReadHeaderBlocks();
    const bool background = blocks.background_enabled != 0;
    HeaderFields fields = ParseHeaderScript(blocks.header_script, background);
    for (size_t i = 0; i < HeaderFileNames(fields, background).size(); ++i) {
      header_files.push_back(reader.Tell());
      reader.SkipBlock();
    }
    PackageScriptSource source(reader);
    script = ReadSetupScript(source, header_files.size(), nullptr);
  } catch (const Exception&) {
    return 0;
  }
  const TDataFiles& d = script.DataFiles;
  for (size_t i = 0; i < d.Count() && i < 16; ++i) {
    const uint64_t limit = std::min<uint64_t>(d.DataFileSizes[i], 1 << 20);
    try {
      if (i < header_files.size()) ReadEntry(reader, header_files[i], limit);
      else if (d.DataFilePositions[i] >= 0) ReadEntry(reader, static_cast<uint32_t>(d.DataFilePositions[i]), limit);
    } catch (const Exception&) {
    }
  }
  return 0;
}
