#include "core/folders/folder_variables.h"

#include "core/util/ansi_case.h"

namespace vantrell {

ExpandedPath ExpandFolderVariable(const std::string& path, const SpecialFolders& special,
                                  const SystemFolders& system,
                                  const std::string& system_folders_text) {
  if (path.empty() || path[0] != '%') return {path, false};
  const size_t close = path.find('%', 1);
  if (close == std::string::npos) return {path, false};
  const std::string token = AnsiUpperCase(path.substr(0, close + 1));
  const std::string rest = path.substr(close + 1);

  if (const TSpecialFolder* folder = special.Find(token)) return {folder->Path + rest, folder->Shared};

  for (const FixedFolderVariable& fixed : kFixedFolderVariables) {
    if (token == fixed.Token) return {system.*fixed.Folder + rest, fixed.Shared};
  }

  // The upper-cased copy has the same length, so its positions are those of the text.
  const size_t found = AnsiUpperCase(system_folders_text).find(token);
  if (found == std::string::npos) return {path, false};
  size_t value = found + token.size();
  bool shared = false;
  if (value < system_folders_text.size() && system_folders_text[value] == '*') {
    shared = true;
    ++value;
  }
  const size_t value_end = system_folders_text.find('%', value);
  return {system_folders_text.substr(value, value_end == std::string::npos ? std::string::npos
                                                                           : value_end - value) +
              rest,
          shared};
}

void ExpandSpecialFolderPaths(SpecialFolders& special, const SystemFolders& system,
                              const std::string& system_folders_text) {
  for (size_t i = 0; i < special.size(); ++i) {
    special[i].Path = ExpandFolderVariable(special[i].Path, special, system, system_folders_text).Text;
  }
}

}  // namespace vantrell
