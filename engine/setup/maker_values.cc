#include "engine/setup/maker_values.h"

#include <windows.h>

#include <cstring>

namespace vantrell {
namespace {

class OpenedKey {
 public:
  OpenedKey() = default;
  ~OpenedKey() {
    if (key_) RegCloseKey(key_);
  }
  OpenedKey(const OpenedKey&) = delete;
  OpenedKey& operator=(const OpenedKey&) = delete;
  HKEY* Receive() { return &key_; }
  HKEY Get() const { return key_; }

 private:
  HKEY key_ = nullptr;
};

}  // namespace

bool WriteSetupValue(const std::string& program_path) {
  OpenedKey key;
  // Only what the value needs: a key whose security allows no more must still take it.
  constexpr REGSAM kAccess = KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSetupValueKey, 0, nullptr, 0, kAccess, nullptr, key.Receive(),
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  return RegSetValueExA(key.Get(), "Setup", 0, REG_SZ, reinterpret_cast<const BYTE*>(program_path.c_str()),
                        static_cast<DWORD>(program_path.size() + 1)) == ERROR_SUCCESS;
}

std::string RecordedLogPath(const std::string& product_name) {
  OpenedKey key;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupValueKey, 0, KEY_ALL_ACCESS, key.Receive()) != ERROR_SUCCESS)
    return "";
  char value[256] = {};
  DWORD size = sizeof value;
  if (RegQueryValueExA(key.Get(), product_name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size) !=
      ERROR_SUCCESS) {
    return "";
  }
  return std::string(value, strnlen(value, size));
}

}  // namespace vantrell
