#pragma once
// The text of a profile section as the profile calls deliver and take it: entries "key=value"
// each ended by a zero byte, the list ended by one more zero byte. WININIT.INI's section
// `Rename` lists the replacements and deletions that Windows carries out at its next start.

#include <cstddef>
#include <string>
#include <vector>

namespace vantrell {

inline constexpr const char* kRenameSection = "Rename";
// The key of a deletion; it may repeat, which a plain key write would not allow.
inline constexpr const char* kDeleteKey = "NUL";
// The size of the first read of the section; larger sections are read again into more room.
inline constexpr size_t kRenameBufferSize = 0x7000;

// The entries of the first `length` characters of `buffer` (what the read returned): split at
// zero bytes; empty pieces are skipped.
std::vector<std::string> SplitProfileSection(const char* buffer, size_t length);

// The entries joined as the section write takes them.
std::string JoinProfileSection(const std::vector<std::string>& entries);

// The entries with `entry` appended, every earlier one kept as it was.
std::string ProfileSectionWithEntry(const char* buffer, size_t length, const std::string& entry);

}  // namespace vantrell
