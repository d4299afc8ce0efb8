#include "core/files/file_names.h"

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

}  // namespace vantrell
