#include "core/wizard/size_line.h"

#include <limits>

namespace vantrell {

std::string SizeText(int64_t bytes, char decimal_separator) {
  if (bytes < 0) bytes = 0;
  constexpr int64_t kKilo = int64_t{1} << 10, kMega = int64_t{1} << 20, kGiga = int64_t{1} << 30;
  int64_t unit = kKilo;
  const char* name = " kB";
  if (bytes > kGiga) {
    unit = kGiga;
    name = " GB";
  } else if (bytes > kMega) {
    unit = kMega;
    name = " MB";
  }
  // Hundredths of the unit, exact in integers: no package comes near 2^63 / 200 bytes.
  int64_t hundredths = (bytes * 200 + unit) / (2 * unit);
  int64_t fraction = hundredths % 100;
  std::string text = std::to_string(hundredths / 100);
  text += decimal_separator;
  text += static_cast<char>('0' + fraction / 10);
  text += static_cast<char>('0' + fraction % 10);
  return text + name;
}

int32_t FreeSpaceShare(int64_t bytes, int64_t free_bytes) {
  if (free_bytes < 0 || bytes <= 0) return 0;
  int64_t share = 0;
  if (free_bytes >= 100) {
    share = bytes / (free_bytes / 100);
  } else if (free_bytes == 0) {
    share = 100;
  } else {
    share = bytes * 100 / free_bytes;
  }
  constexpr int64_t kTop = std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(share > kTop ? kTop : share);
}

}  // namespace vantrell
