#include "core/files/path_rule.h"

#include <cctype>

#include "core/files/file_names.h"
#include "core/util/ansi_case.h"

namespace vantrell {
namespace {

bool IsDriveRoot(const std::string& path) {
  return path.size() == 3 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':' && path[2] == '\\';
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  if (slash == std::string::npos || slash < 2) return "";
  return slash == 2 ? path.substr(0, 3) : path.substr(0, slash);
}

std::string WithoutTrailingBackslashes(std::string path) {
  while (path.size() > 3 && path.back() == '\\') path.pop_back();
  return path;
}

}  // namespace

bool IsPlainLocalPath(const std::string& path) {
  if (path.size() < 4 || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':' || path[2] != '\\')
    return false;
  for (size_t start = 3; start <= path.size();) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (WindowsNameProblem(path.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

bool IsWithinFolder(const std::string& path, const std::string& folder) {
  if (folder.empty() || path.size() < folder.size() || !AnsiSameText(path.substr(0, folder.size()), folder))
    return false;
  return path.size() == folder.size() || path[folder.size()] == '\\' || folder.back() == '\\';
}

std::string ResolvedPath(const std::string& path, const PathFacts& facts) {
  // The text is judged before the system spells it out: "\\?\", "..", "/" and device names must
  // not reach a plain path through the system's own folding.
  const std::string plain = WithoutTrailingBackslashes(path);
  if (!IsPlainLocalPath(plain) && !IsDriveRoot(plain)) return "";
  const std::string resolved = WithoutTrailingBackslashes(facts.FullLongPath(plain));
  if (!IsPlainLocalPath(resolved) && !IsDriveRoot(resolved)) return "";
  return resolved;
}

bool IsSamePath(const std::string& a, const std::string& b, const PathFacts& facts) {
  const std::string resolved_a = ResolvedPath(a, facts);
  const std::string resolved_b = ResolvedPath(b, facts);
  if (resolved_a.empty() || resolved_b.empty()) return resolved_a.empty() && resolved_b.empty() && a == b;
  return AnsiSameText(resolved_a, resolved_b);
}

bool IsTrustworthyRoot(const std::string& root, const KeptFolders& kept) {
  if (!IsPlainLocalPath(root)) return false;
  for (const std::string& folder : kept.Kept)
    if (IsWithinFolder(folder, root)) return false;
  for (const std::string& folder : kept.Sealed)
    if (IsWithinFolder(folder, root) || IsWithinFolder(root, folder)) return false;
  return true;
}

Containment CheckContainment(const std::string& path, const std::vector<std::string>& roots,
                             const PathFacts& facts, std::string* root) {
  if (!IsPlainLocalPath(path)) return Containment::NotPlain;
  const std::string* found = nullptr;
  for (const std::string& candidate : roots)
    if (IsWithinFolder(path, candidate) && (!found || candidate.size() > found->size())) found = &candidate;
  if (!found) return Containment::Outside;
  if (root) *root = *found;
  if (AnsiSameText(path, *found)) return facts.IsReparsePoint(path) ? Containment::ThroughLink : Containment::Inside;
  for (std::string folder = ParentOf(path); folder.size() >= found->size(); folder = ParentOf(folder)) {
    if (facts.IsReparsePoint(folder)) return Containment::ThroughLink;
    if (folder.size() == found->size()) break;
  }
  return Containment::Inside;
}

}  // namespace vantrell
