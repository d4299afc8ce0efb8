#include "tools/vpack/entry_reader.h"

#include <memory>

#include <zlib.h>

#include "core/package/streams.h"
#include "core/util/exceptions.h"

namespace vantrell::vpack {

EntryCheck ReadEntry(Package& package, uint32_t position, uint64_t limit, bool crc,
                     const std::function<void(const char*, size_t)>& piece) {
  package.SeekPackage(position);
  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  TDecompressionStream inflater(entry);
  auto buffer = std::make_unique<char[]>(kPieceBytes);
  EntryCheck check;
  uLong value = crc32(0, Z_NULL, 0);
  for (;;) {
    int32_t n = inflater.Read(buffer.get(), kPieceBytes);
    if (n <= 0) break;
    if (check.Size + static_cast<uint64_t>(n) > limit)
      throw EPackageDamaged("it inflates to more than the " + std::to_string(limit) + " bytes the script states");
    if (crc) value = crc32(value, reinterpret_cast<const Bytef*>(buffer.get()), static_cast<uInt>(n));
    check.Size += static_cast<uint64_t>(n);
    if (piece) piece(buffer.get(), static_cast<size_t>(n));
  }
  check.Crc = static_cast<uint32_t>(value);
  return check;
}

std::string DescribeReadError(const std::exception& e) {
  if (dynamic_cast<const EZlibError*>(&e)) return "its compressed data is damaged (zlib error)";
  return e.what();
}

}  // namespace vantrell::vpack
