#include "core/setup/temp_folder.h"

namespace vantrell {

std::string ChooseTempFolder(const std::optional<std::string>& system_temp, const std::string& own_folder) {
  std::string folder = system_temp ? *system_temp : own_folder;
  if (folder.empty()) return own_folder;
  if (folder.back() != '\\') folder += '\\';
  return folder;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace vantrell
