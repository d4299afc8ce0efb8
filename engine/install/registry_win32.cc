#include "engine/install/registry_win32.h"

#include <windows.h>
#include <shlobj.h>

namespace vantrell {
namespace {

class Win32RegistryKey : public RegistryKey {
 public:
  // `owned`: the handle was opened here and is closed with the object; roots are not.
  Win32RegistryKey(HKEY key, bool owned) : key_(key), owned_(owned) {}
  ~Win32RegistryKey() override {
    if (owned_) RegCloseKey(key_);
  }
  Win32RegistryKey(const Win32RegistryKey&) = delete;
  Win32RegistryKey& operator=(const Win32RegistryKey&) = delete;

  std::unique_ptr<RegistryKey> CreateSubkey(const std::string& path) override {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(key_, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition) !=
        ERROR_SUCCESS)
      return nullptr;
    return std::make_unique<Win32RegistryKey>(key, true);
  }

  std::unique_ptr<RegistryKey> OpenSubkey(const std::string& path) override {
    HKEY key = nullptr;
    if (RegOpenKeyExA(key_, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return nullptr;
    return std::make_unique<Win32RegistryKey>(key, true);
  }

  bool SetString(const std::string& name, const std::string& text) override {
    return RegSetValueExA(key_, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  }

  bool SetDWord(const std::string& name, uint32_t value) override {
    const DWORD data = value;
    return RegSetValueExA(key_, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data), sizeof data) ==
           ERROR_SUCCESS;
  }

  std::optional<std::string> QueryString(const std::string& name) override {
    char buffer[256] = {};
    DWORD type = 0;
    DWORD size = sizeof buffer;
    if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
      return std::nullopt;
    // Only texts: the bytes of a number read as characters would be a class name of garbage.
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    // A text stored without its zero fills the buffer to its end; strnlen stops there.
    return std::string(buffer, strnlen(buffer, size < sizeof buffer ? size : sizeof buffer));
  }

 private:
  HKEY key_;
  bool owned_;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::Root(RegistryHive hive) {
  HKEY root = hive == RegistryHive::ClassesRoot   ? HKEY_CLASSES_ROOT
              : hive == RegistryHive::CurrentUser ? HKEY_CURRENT_USER
                                                  : HKEY_LOCAL_MACHINE;
  return std::make_unique<Win32RegistryKey>(root, false);
}

void NotifyAssociationsChanged() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace vantrell
