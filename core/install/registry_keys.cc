#include "core/install/registry_keys.h"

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

}  // namespace vantrell
