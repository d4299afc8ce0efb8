#include "core/folders/dir_paths.h"

#include "core/util/ansi_case.h"
#include "core/util/function_ref.h"

namespace vantrell {

bool MatchesDirTypes(std::uint32_t attributes, TDirTypes types) {
  if (types.Has(dtAll)) return true;
  if ((attributes & kAttrHidden) && !types.Has(dtHidden)) return false;
  if ((attributes & kAttrSystem) && !types.Has(dtSystem)) return false;
  if ((attributes & kAttrArchive) && !types.Has(dtArchive)) return false;
  if (types.Has(dtNormal)) return true;
  return (attributes & (kAttrHidden | kAttrSystem | kAttrArchive)) != 0;
}

bool DriveKindWanted(unsigned drive_kind, TDriveTypes types) {
  switch (drive_kind) {
    case 0: return types.Has(drtUnknown);
    case 2: return types.Has(drtRemovable);
    case 3: return types.Has(drtFixed);
    case 4: return types.Has(drtRemote);
    case 5: return types.Has(drtCDRom);
    case 6: return types.Has(drtRamDisk);
    default: return true;
  }
}

bool IsBelowRecycleBin(const std::string& path) {
  const std::string lower = AnsiLowerCase(path);
  // Each token is checked on its own, so a bin folder inside the other kind of bin is caught too.
  for (const char* token : {"\\recycled\\", "\\recycler\\"}) {
    size_t at = lower.find(token);
    if (at != std::string::npos && at + 10 < lower.size()) return true;
  }
  return false;
}

int CountBackslashes(const std::string& path) {
  int count = 0;
  for (char ch : path) count += ch == '\\';
  return count;
}

std::string PathPrefix(const std::string& path, int n) {
  int seen = 0;
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] == '\\' && ++seen == n) return path.substr(0, i + 1);
  }
  return path;
}

std::string AddBackslash(const std::string& path) {
  return path.empty() || path.back() == '\\' ? path : path + '\\';
}

std::string RemoveBackslash(const std::string& path) {
  return !path.empty() && path.back() == '\\' ? path.substr(0, path.size() - 1) : path;
}

std::string RemoveTrailingBackslashes(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

std::string LastElement(const std::string& path) {
  const std::string trimmed = RemoveBackslash(path);
  size_t slash = trimmed.rfind('\\');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::string ParentForWalk(const std::string& path) {
  // The "." makes a text ending in a separator lose its last element too.
  const std::string dotted = path + '.';
  size_t cut = dotted.find_last_of("\\:");
  std::string parent = cut == std::string::npos ? std::string() : dotted.substr(0, cut + 1);
  return RemoveBackslash(parent);
}

std::string NearestExistingFolder(const std::string& typed,
                                  FunctionRef<bool(const std::string&)> exists) {
  std::string path = RemoveBackslash(typed);
  while (!exists(path)) {
    std::string parent = ParentForWalk(path);
    if (parent == path) break;
    path = std::move(parent);
  }
  return path;
}

}  // namespace vantrell
