#include "core/files/folder_steps.h"

namespace vantrell {

FolderSteps SplitFolderSteps(const std::string& path) {
  FolderSteps steps;
  const size_t root_end = path.size() > 2 ? path.find('\\', 2) : std::string::npos;
  if (root_end == std::string::npos) {
    steps.Root = path;
    return steps;
  }
  steps.Root = path.substr(0, root_end + 1);
  size_t start = root_end + 1;
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) steps.Folders.push_back(path.substr(0, end));
    start = end + 1;
  }
  return steps;
}

}  // namespace vantrell
