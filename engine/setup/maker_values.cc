#include "engine/setup/maker_values.h"

#include <windows.h>

#include <cstring>

#include "core/install/registry_keys.h"
#include "engine/registry/owned_key.h"

namespace vantrell {

bool WriteSetupValue(const std::string& program_path) {
  // Only what the value needs: a key whose security allows no more must still take it.
  constexpr REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
  const OwnedKey key = CreateRegistryKey(HKEY_LOCAL_MACHINE, kMakerKey, kAccess);
  if (!key) return false;
  return RegSetValueExA(key.get(), "Setup", 0, REG_SZ, reinterpret_cast<const BYTE*>(program_path.c_str()),
                        static_cast<DWORD>(program_path.size() + 1)) == ERROR_SUCCESS;
}

std::string RecordedLogPath(const std::string& product_name) {
  const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kMakerKey, KEY_ALL_ACCESS);
  if (!key) return "";
  char value[256] = {};
  DWORD size = sizeof value;
  if (RegQueryValueExA(key.get(), product_name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
      ERROR_SUCCESS) {
    return "";
  }
  return std::string(value, strnlen(value, size));
}

}  // namespace vantrell
