#pragma once
// The installation's registry on the real Win32 registry (RegCreateKeyExA, RegOpenKeyExA,
// RegSetValueExA, RegQueryValueExA, all with KEY_ALL_ACCESS).

#include "core/install/registry.h"
#include "engine/registry/owned_key.h"

namespace vantrell {

class Win32Registry : public Registry {
 public:
  std::unique_ptr<RegistryKey> Root(RegistryHive hive) override;
};

// Tells the shell once that file associations changed (SHChangeNotify).
void NotifyAssociationsChanged();

}  // namespace vantrell
