#include "core/files/file_names.h"

#include <vector>

#include "core/util/ansi_case.h"

namespace vantrell {

bool IsDeviceName(const std::string& name) {
  std::string base = AnsiUpperCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CLOCK$" ||
      base == "CONIN$" || base == "CONOUT$")
    return true;
  if (base.size() != 4 || !(base.starts_with("COM") || base.starts_with("LPT"))) return false;
  const auto digit = static_cast<unsigned char>(base[3]);
  // Windows-1252 superscript one, two and three.
  return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
}

std::optional<std::string> PlainNameProblem(const std::string& name) {
  if (name.empty()) return std::nullopt;
  if (name.find_first_of("\\/") != std::string::npos) return "it holds a path separator";
  if (name.find(':') != std::string::npos) return "it holds ':', which names a drive or a stream";
  if (name.find_first_not_of(". ") == std::string::npos)
    return "it stands for its folder or the one above (Windows drops trailing points and blanks)";
  if (name.back() == '.' || name.back() == ' ') return "it ends with a blank or a point, which Windows drops";
  if (IsDeviceName(name)) return "it is the name of a device";
  return std::nullopt;
}

std::optional<std::string> WindowsNameProblem(const std::string& name) {
  if (name.empty()) return "it is empty";
  if (name == "." || name == "..") return "it is '" + name + "'";
  for (char c : name) {
    if (static_cast<unsigned char>(c) < 0x20) return "it holds a control character";
    if (c == '\\' || c == '/') return "it holds a path separator '" + std::string(1, c) + "'";
    if (c == ':') return "it holds ':'";
    if (c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
      return "it holds '" + std::string(1, c) + "', which Windows does not allow in file names";
  }
  if (name.back() == ' ' || name.back() == '.') return "it ends with a blank or a point, which Windows drops";
  return PlainNameProblem(name);
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

std::string PathComparisonKey(const std::string& path) {
  const bool network = path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1]);
  std::vector<std::string> segments;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = start;
    while (end < path.size() && !IsSeparator(path[end])) ++end;
    std::string segment = path.substr(start, end - start);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else {
      while (!segment.empty() && (segment.back() == '.' || segment.back() == ' ')) segment.pop_back();
      if (!segment.empty()) segments.push_back(std::move(segment));
    }
    start = end + 1;
  }
  std::string key = network ? "\\\\" : "";
  for (size_t i = 0; i < segments.size(); ++i) key += (i ? "\\" : "") + segments[i];
  return AnsiUpperCase(key);
}

bool SamePath(const std::string& a, const std::string& b) { return PathComparisonKey(a) == PathComparisonKey(b); }

bool IsFullPath(const std::string& path) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (path.size() >= 3 && letter(path[0]) && path[1] == ':' && IsSeparator(path[2])) return true;
  if (path.size() < 5 || !IsSeparator(path[0]) || !IsSeparator(path[1]) || IsSeparator(path[2])) return false;
  // A server, a separator and a share that is not empty.
  const size_t server_end = path.find_first_of("\\/", 2);
  return server_end != std::string::npos && server_end + 1 < path.size() && !IsSeparator(path[server_end + 1]);
}

}  // namespace vantrell
