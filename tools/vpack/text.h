#pragma once
// Texts between the publisher's UTF-8 (manifest, terminal, JSON) and the package's ANSI code page
// (Windows-1252), and the rules for names that become files on the user's machine.

#include <filesystem>
#include <optional>
#include <string>

namespace vantrell::vpack {

// Windows-1252 bytes of a UTF-8 text, or nothing when it is not valid UTF-8 or holds a character
// that the code page lacks.
std::optional<std::string> Utf8ToAnsi(const std::string& utf8);
// UTF-8 of Windows-1252 bytes (the five unassigned bytes map to the C1 controls).
std::string AnsiToUtf8(const std::string& ansi);
bool IsValidUtf8(const std::string& text);

// Why `name` cannot be a file name inside a folder on Windows, or nothing when it can: empty,
// "." or "..", a path separator, ':', a wildcard or a quote, a control byte.
std::optional<std::string> FileNameProblem(const std::string& name);

// Lower case of ASCII letters, for case-insensitive matching of names and paths.
std::string FoldCase(const std::string& text);

// Paths from and to UTF-8 text, whatever the platform's own encoding of paths is.
std::filesystem::path PathFromUtf8(const std::string& utf8);
std::string Utf8OfPath(const std::filesystem::path& path);

// A JSON string literal of an ANSI text.
std::string JsonString(const std::string& ansi);

}  // namespace vantrell::vpack
