#include "core/files/file_decision.h"

#include <zlib.h>

#include <algorithm>

#include "core/script/folder_items.h"
#include "core/util/function_ref.h"

namespace vantrell {

FileDecision DecideFile(uint8_t replace_mode, bool exists, FunctionRef<bool()> is_older,
                        FunctionRef<bool()> same_content) {
  if (!exists) return FileDecision::Place;
  if (replace_mode >= 2) return FileDecision::Keep;
  if (replace_mode == 1 && !is_older()) return FileDecision::Keep;
  return same_content() ? FileDecision::Keep : FileDecision::Place;
}

bool IsOlderVersion(uint32_t existing_date, const VersionNumber* existing_version,
                    uint32_t packaged_date, const VersionNumber* packaged_version) {
  if (existing_version && packaged_version) {
    if (existing_version->MS != packaged_version->MS)
      return existing_version->MS < packaged_version->MS;
    return existing_version->LS < packaged_version->LS;
  }
  // Date in the high half, time in the low half: the numbers order as the moments do.
  return existing_date < packaged_date;
}

uint32_t CrcUpdate(const void* buffer, size_t length, uint32_t crc) {
  const auto* bytes = static_cast<const Bytef*>(buffer);
  uLong value = crc;
  // zlib counts in uInt; feed larger buffers in slices.
  constexpr size_t kSlice = 1u << 30;
  while (length > 0) {
    const size_t slice = std::min(length, kSlice);
    value = crc32(value, bytes, static_cast<uInt>(slice));
    bytes += slice;
    length -= slice;
  }
  return static_cast<uint32_t>(value);
}

std::string HelpIndexPath(const std::string& destination) {
  const size_t point = destination.find_last_of(".\\:");
  if (point == std::string::npos || destination[point] != '.') return {};
  std::string extension = destination.substr(point);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (extension != ".hlp") return {};
  return ChangeFileExt(destination, ".gid");
}

}  // namespace vantrell
