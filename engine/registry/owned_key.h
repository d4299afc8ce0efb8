#pragma once
// The one owner of an open Win32 registry key in the engine, its tests and drivers, and the
// handles of the roots.

#include <windows.h>

#include <string>
#include <utility>

#include "core/install/registry_keys.h"

namespace vantrell {

inline HKEY RootKey(RegistryHive hive) {
  switch (hive) {
    case RegistryHive::ClassesRoot: return HKEY_CLASSES_ROOT;
    case RegistryHive::CurrentUser: return HKEY_CURRENT_USER;
    case RegistryHive::LocalMachine: break;
  }
  return HKEY_LOCAL_MACHINE;
}

// An open registry key, closed with RegCloseKey when destroyed or replaced; empty when nothing is
// open. Never give it a root (HKEY_LOCAL_MACHINE ...): a root is used as it is, never closed.
class OwnedKey {
 public:
  OwnedKey() = default;
  explicit OwnedKey(HKEY key) : key_(key) {}
  ~OwnedKey() { Reset(); }
  OwnedKey(const OwnedKey&) = delete;
  OwnedKey& operator=(const OwnedKey&) = delete;
  OwnedKey(OwnedKey&& other) noexcept : key_(std::exchange(other.key_, nullptr)) {}
  OwnedKey& operator=(OwnedKey&& other) noexcept {
    if (this != &other) {
      Reset();
      key_ = std::exchange(other.key_, nullptr);
    }
    return *this;
  }

  explicit operator bool() const { return key_ != nullptr; }
  HKEY get() const { return key_; }
  // Closes the key now.
  void Reset() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
  }

 private:
  HKEY key_ = nullptr;
};

// RegOpenKeyExA of `path` below `parent`; empty when it does not open.
inline OwnedKey OpenRegistryKey(HKEY parent, const std::string& path, REGSAM access) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(parent, path.c_str(), 0, access, &key) != ERROR_SUCCESS) return OwnedKey();
  return OwnedKey(key);
}

// RegCreateKeyExA of `path` below `parent` (opened when it exists); empty when that fails.
inline OwnedKey CreateRegistryKey(HKEY parent, const std::string& path, REGSAM access,
                                  DWORD options = REG_OPTION_NON_VOLATILE, DWORD* disposition = nullptr) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(parent, path.c_str(), 0, nullptr, options, access, nullptr, &key, disposition) !=
      ERROR_SUCCESS)
    return OwnedKey();
  return OwnedKey(key);
}

}  // namespace vantrell
