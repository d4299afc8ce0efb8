#pragma once
// Reads one data file's entry (or a header file's block, which has the same form) through the
// engine's streams, in 64 KiB pieces.

#include <cstdint>
#include <exception>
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
// what was delivered. An entry that inflates to more than `limit` bytes (the size the script
// states) is damaged: EPackageDamaged is thrown before the piece that would pass the limit is
// handed on, so a small entry cannot fill a disk. Throws the streams' errors too.
EntryCheck ReadEntry(Package& package, uint32_t position, uint64_t limit, bool crc,
                     const std::function<void(const char*, size_t)>& piece);

// A sentence part that says why an entry could not be read ("its compressed data is damaged").
std::string DescribeReadError(const std::exception& e);

}  // namespace vantrell::vpack
