#include "core/install/registry_keys.h"

#include <vector>

namespace vantrell {
namespace {

bool SameAsciiText(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
    if (x != y) return false;
  }
  return i == a.size() && b[i] == 0;
}

}  // namespace

const char* RegistryRootName(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::ClassesRoot: return kClassesRootName;
    case RegistryHive::CurrentUser: return kCurrentUserName;
    case RegistryHive::LocalMachine: break;
  }
  return kLocalMachineName;
}

std::optional<RegistryHive> RegistryRootFromName(const std::string& name) {
  if (SameAsciiText(name, kCurrentUserName)) return RegistryHive::CurrentUser;
  if (SameAsciiText(name, kLocalMachineName)) return RegistryHive::LocalMachine;
  return std::nullopt;
}

std::optional<RegistryHive> RegistryRootFromAnyName(const std::string& name) {
  if (SameAsciiText(name, kClassesRootName) || SameAsciiText(name, "HKCR")) return RegistryHive::ClassesRoot;
  if (SameAsciiText(name, kCurrentUserName) || SameAsciiText(name, "HKCU")) return RegistryHive::CurrentUser;
  if (SameAsciiText(name, kLocalMachineName) || SameAsciiText(name, "HKLM")) return RegistryHive::LocalMachine;
  return std::nullopt;
}

std::string FoldRegistryKeyPath(const std::string& key) {
  std::vector<std::string> names;
  for (size_t start = 0; start <= key.size();) {
    size_t end = key.find('\\', start);
    if (end == std::string::npos) end = key.size();
    std::string name = key.substr(start, end - start);
    // Below "Software" and "Software\Classes" a 32-bit program's view is the key itself.
    const bool redirected = SameAsciiText(name, "Wow6432Node") &&
                            ((names.size() == 1 && SameAsciiText(names[0], "Software")) ||
                             (names.size() == 2 && SameAsciiText(names[0], "Software") &&
                              SameAsciiText(names[1], "Classes")));
    if (!name.empty() && !redirected) names.push_back(std::move(name));
    start = end + 1;
  }
  std::string folded;
  for (const std::string& name : names) folded += (folded.empty() ? "" : "\\") + name;
  return folded;
}

std::optional<FoldedRegistryKey> FoldRegistryKey(const std::string& full_path) {
  const size_t slash = full_path.find('\\');
  const std::optional<RegistryHive> hive = RegistryRootFromAnyName(full_path.substr(0, slash));
  if (!hive) return std::nullopt;
  return FoldedRegistryKey{*hive, slash == std::string::npos ? "" : FoldRegistryKeyPath(full_path.substr(slash + 1))};
}

}  // namespace vantrell
