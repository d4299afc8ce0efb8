#include "core/package/entry_content.h"

#include <string>

#include "core/files/file_decision.h"
#include "core/util/exceptions.h"

namespace vantrell {

void EntryContent::Count(const void* data, size_t size) {
  if (size > stated_size_ - size_) {
    throw EPackageDamaged("it inflates to more than the " + std::to_string(stated_size_) +
                          " bytes the script states");
  }
  if (check_crc_) crc_ = CrcUpdate(data, size, crc_);
  size_ += size;
}

bool EntryContent::Matches(uint32_t stated_crc) const {
  return size_ == stated_size_ && (!check_crc_ || crc_ == stated_crc);
}

}  // namespace vantrell
