#include "core/files/temp_names.h"

#include "core/files/file_names.h"
#include "core/util/exceptions.h"
#include "core/util/function_ref.h"

namespace vantrell {

std::optional<std::string> HeaderFileNameProblem(const std::string& name) {
  if (name.empty()) return "The file name is empty.";
  if (auto problem = PlainNameProblem(name)) return "The file name \"" + name + "\" cannot be used: " + *problem + ".";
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
                           FunctionRef<bool(const std::string&)> exists) {
  if (!exists(temp_name)) return temp_name;
  for (int counter = 2; counter <= kMaxNameCounter; ++counter) {
    std::string candidate = NumberedName(temp_name, counter);
    if (!exists(candidate)) return candidate;
  }
  throw EInOutError("No free name like " + temp_name + " is left.");
}

}  // namespace vantrell
