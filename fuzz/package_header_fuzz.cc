// Damaged package input must end in an engine error, never a crash, a hang or a runaway allocation.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/package/memory_volume.h"
#include "core/package/package.h"
#include "core/package/streams.h"
#include "core/util/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrell;
  // The first 4 bytes choose where an entry is read; the rest is the package.
  if (size < 4) return 0;
  uint32_t entry_position = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  MemoryVolumeHost host;
  host.files["fuzz.pkg"] = std::string(reinterpret_cast<const char*>(data + 4), size - 4);
  host.files["fuzz.002"] = host.files["fuzz.pkg"];
  Package package(host);
  try {
    package.Open("fuzz.pkg");
    package.ReadHeaderBlocks();
  } catch (const Exception&) {
  }
  try {
    package.SeekPackage(entry_position);
    TSetupDataFileStream entry(package);
    entry.ReadEntryLength();
    TDecompressionStream inflater(entry);
    char buffer[4096];
    for (int pieces = 0; pieces < 256 && inflater.Read(buffer, sizeof buffer) > 0; ++pieces) {
    }
  } catch (const Exception&) {
  }
  return 0;
}
