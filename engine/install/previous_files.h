#pragma once
// The removal of the previous installation's files that this one no longer has. The previous
// log decides only as far as the path rule lets it (core/install/install_plan.h); a file that
// other installations count loses one count and goes only when none is left, as in the
// uninstaller.

#include <string>
#include <utility>
#include <vector>

#include "core/install/install_plan.h"
#include "engine/registry/owned_key.h"

namespace vantrell {

class PreviousFileRemoval {
 public:
  explicit PreviousFileRemoval(std::string wininit_path);

  // A file whose fate is Delete or CountOnly. Its counts are found under every spelling of its
  // path (the system's list is keyed by text, and another installer may have spelt it short):
  // the one the log spelt, or else the first, is lowered; the file is deleted when that was its
  // last count and no other spelling holds one. An uncounted file is deleted only when it lies
  // inside a root. A link is deleted as a link.
  void Remove(const PreviousFile& file);

 private:
  // The names of the counts of `file`, read once for the whole removal.
  std::vector<std::string> CountNames(const PreviousFile& file);

  std::string wininit_path_;
  OwnedKey counts_;
  bool listed_ = false;
  std::vector<std::pair<std::string, std::string>> names_;  // resolved path, value name
};

}  // namespace vantrell
