#include "core/files/temp_names.h"

#include "core/util/ansi_case.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

// The names that Windows maps to devices in every folder, with or without an extension.
bool IsDeviceName(const std::string& name) {
  std::string base = AnsiUpperCase(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CLOCK$" ||
      base == "CONIN$" || base == "CONOUT$")
    return true;
  return base.size() == 4 && (base.starts_with("COM") || base.starts_with("LPT")) &&
         base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::optional<std::string> HeaderFileNameProblem(const std::string& name) {
  if (name.empty()) return "The file name is empty.";
  if (name.find_first_of("\\/:") != std::string::npos || name.find("..") != std::string::npos)
    return "The file name \"" + name + "\" holds a folder, a drive or \"..\".";
  if (IsDeviceName(name)) return "The file name \"" + name + "\" is the name of a device.";
  return std::nullopt;
}

std::string NumberedName(const std::string& temp_name, int counter) {
  const size_t slash = temp_name.rfind('\\');
  const size_t file_start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = temp_name.rfind('.');
  if (dot == std::string::npos || dot < file_start) dot = temp_name.size();
  std::string numbered = temp_name;
  numbered.insert(dot, std::to_string(counter));
  return numbered;
}

std::string ChooseFreeName(const std::string& temp_name,
                           const std::function<bool(const std::string&)>& exists) {
  if (!exists(temp_name)) return temp_name;
  for (int counter = 2; counter <= kMaxNameCounter; ++counter) {
    std::string candidate = NumberedName(temp_name, counter);
    if (!exists(candidate)) return candidate;
  }
  throw EInOutError("No free name like " + temp_name + " is left.");
}

}  // namespace vantrell
