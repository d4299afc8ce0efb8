#pragma once
// The figures of the components page's size line: the byte total in kB, MB or GB and the share
// of the free space of the target drive that it takes.

#include <cstdint>
#include <string>

namespace vantrell {

// `bytes` with two decimals and `decimal_separator`: "GB" above 2^30 bytes, "MB" above 2^20,
// else "kB" (the limits are strict: 1048576 bytes are "1024.00 kB"). The last decimal is
// rounded half away from zero. `bytes` below 0 counts as 0.
std::string SizeText(int64_t bytes, char decimal_separator);

// The whole percent of `free_bytes` that `bytes` takes, truncated, as an int. With 100 free
// bytes or more it is bytes div (free div 100). Below that the exact share is taken (a few free
// bytes must not divide by zero), and an empty drive shows 100 for anything to install. An
// unknown free space (negative) gives 0: no share is claimed. Shares beyond the int range are
// held at its top.
int32_t FreeSpaceShare(int64_t bytes, int64_t free_bytes);

}  // namespace vantrell
