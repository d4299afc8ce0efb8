#pragma once
// Single-byte Windows code pages for texts that the engine shows in the system's ANSI code page:
// Windows-1252 (Western European) and Windows-1250 (Central European).

#include <optional>
#include <string>

namespace vantrell::vpack {

inline constexpr int kWestern = 1252;
inline constexpr int kCentralEuropean = 1250;

bool IsKnownCodePage(int code_page);
// "Windows-1252 (Western European)".
std::string CodePageName(int code_page);

// The bytes of UTF-8 `utf8` in `code_page`, or nothing when it is not valid UTF-8 or holds a
// character the code page lacks; `missing` then receives that character (empty for bad UTF-8).
std::optional<std::string> EncodeInCodePage(const std::string& utf8, int code_page,
                                            std::string* missing = nullptr);
// UTF-8 of bytes in `code_page`; unassigned bytes map to the C1 controls of the same value.
std::string DecodeFromCodePage(const std::string& bytes, int code_page);

}  // namespace vantrell::vpack
