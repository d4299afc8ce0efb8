#pragma once
// What an entry inflates to, measured against what the script states for its data file (size
// and CRC-32) while the pieces are passed on: an entry that would pass its stated size is
// stopped before the piece that passes it, so a small package can never fill a disk, and a
// file whose whole differs from the stated one is never taken as placed.

#include <cstddef>
#include <cstdint>

namespace vantrell {

class EntryContent {
 public:
  // `check_crc` false: only the size is measured (Crc() stays that of no bytes).
  explicit EntryContent(uint64_t stated_size, bool check_crc = true)
      : stated_size_(stated_size), check_crc_(check_crc) {}

  // Counts a piece that is about to be passed on. Throws EPackageDamaged, counting nothing, when
  // the piece would take the entry past its stated size.
  void Count(const void* data, size_t size);

  uint64_t Size() const { return size_; }
  uint32_t Crc() const { return crc_; }
  // The whole has the stated size and, when it is checked, the stated CRC-32.
  bool Matches(uint32_t stated_crc) const;

 private:
  uint64_t stated_size_;
  bool check_crc_;
  uint64_t size_ = 0;
  uint32_t crc_ = 0;
};

}  // namespace vantrell
