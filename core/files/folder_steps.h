#pragma once
// The folders that ForceFolders walks for a path: its root, which must exist, and every longer
// prefix ending before a "\" (or at the end of the path), each to be entered or created.

#include <string>
#include <vector>

namespace vantrell {

struct FolderSteps {
  std::string Root;                  // up to and including the first "\" from the third character
  std::vector<std::string> Folders;  // without trailing "\", shortest first
};

// C:\A\B\ gives root C:\ and the folders C:\A and C:\A\B; \\server\share\dir gives the root
// \\server\ (which is no folder one can enter). A path without such a "\" is all root. Empty
// components (a doubled or final "\") add no folder.
FolderSteps SplitFolderSteps(const std::string& path);

}  // namespace vantrell
