#pragma once
// Reads one data file's entry through the engine's streams, in 64 KiB pieces.

#include <cstdint>
#include <functional>
#include <string>

#include "core/package/package.h"

namespace vantrell::vpack {

inline constexpr int32_t kPieceBytes = 65536;

struct EntryCheck {
  uint64_t Size = 0;
  uint32_t Crc = 0;
};

// Seeks to `position` and hands every inflated piece to `piece`; returns the size and CRC-32 of
// what was delivered. Throws the streams' errors.
EntryCheck ReadEntry(Package& package, uint32_t position, bool crc,
                     const std::function<void(const char*, size_t)>& piece);

}  // namespace vantrell::vpack
