#pragma once
// Texts between the publisher's UTF-8 (manifest, terminal, JSON) and the package's ANSI code page
// (Windows-1252), and case folding of names. The rule for names that become files on the user's
// machine is core's WindowsNameProblem.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace vantrell::vpack {

// `cp` (below 0x10000) appended as UTF-8.
void AppendUtf8(std::string& out, uint32_t cp);
// Decodes the UTF-8 sequence at `i` into `cp` and moves past it; false when it is malformed
// (overlong, a surrogate, beyond U+10FFFF, or cut off).
bool NextUtf8CodePoint(const std::string& s, size_t& i, uint32_t& cp);

// Windows-1252 bytes of a UTF-8 text, or nothing when it is not valid UTF-8 or holds a character
// that the code page lacks.
std::optional<std::string> Utf8ToAnsi(const std::string& utf8);
// UTF-8 of Windows-1252 bytes (the five unassigned bytes map to the C1 controls).
std::string AnsiToUtf8(const std::string& ansi);
bool IsValidUtf8(const std::string& text);

// UTF-8 text for a terminal: control characters (C0, DEL and C1) shown as \r, \n, \t or \xNN,
// so that a package's texts cannot drive the terminal.
std::string EscapeControls(const std::string& utf8);
// EscapeControls of the UTF-8 of an ANSI text.
std::string Printable(const std::string& ansi);

// Case-folded ANSI text by the engine's letter case rules (Ä and ä fold alike), for matching
// names and paths as Windows does; ASCII texts fold to lower case.
std::string FoldCase(const std::string& text);

// Paths from and to UTF-8 text, whatever the platform's own encoding of paths is.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8OfPath(const std::filesystem::path& path);

// A JSON string literal of an ANSI text.
std::string JsonString(const std::string& ansi);

}  // namespace vantrell::vpack
