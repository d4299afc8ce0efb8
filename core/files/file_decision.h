#pragma once
// Whether a file that already exists at a destination stays or the packaged file replaces it,
// and the CRC-32 that decides identical content.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include "core/util/function_ref.h"

namespace vantrell {

enum class FileDecision { Place, Keep };

// By replace mode: 0 places unless the content is the same; 1 only when the existing file is
// older and not the same; 2 and 3 keep an existing file. A missing file is always placed. The
// tests are called only when the decision needs them.
FileDecision DecideFile(uint8_t replace_mode, bool exists, FunctionRef<bool()> is_older,
                        FunctionRef<bool()> same_content);

// Whether an existing file is older than the packaged one: by version when both have one (MS,
// then LS), otherwise by the DOS date-time stamps.
struct VersionNumber {
  uint32_t MS = 0;
  uint32_t LS = 0;
};
bool IsOlderVersion(uint32_t existing_date, const VersionNumber* existing_version,
                    uint32_t packaged_date, const VersionNumber* packaged_version);

// The standard CRC-32 (zlib's) of `length` bytes, continuing `crc` (0 to start).
uint32_t CrcUpdate(const void* buffer, size_t length, uint32_t crc);

// The help system's index file that belongs to a help file: `destination` with the extension
// ".gid" when its extension is ".hlp" in any case, else empty. It is part of the installation
// (never removed as a file of an earlier one), but nobody creates it.
std::string HelpIndexPath(const std::string& destination);

}  // namespace vantrell
