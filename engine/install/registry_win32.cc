#include "engine/install/registry_win32.h"

#include <shlobj.h>

#include <cstring>

namespace vantrell {
namespace {

class Win32RegistryKey : public RegistryKey {
 public:
  // A root, used and never closed.
  explicit Win32RegistryKey(HKEY root) : key_(root) {}
  // A key opened here, closed with the object.
  explicit Win32RegistryKey(OwnedKey key) : owned_(std::move(key)), key_(owned_.get()) {}

  std::unique_ptr<RegistryKey> CreateSubkey(const std::string& path) override {
    OwnedKey key = CreateRegistryKey(key_, path, KEY_ALL_ACCESS, 0);
    if (!key) return nullptr;
    return std::make_unique<Win32RegistryKey>(std::move(key));
  }

  std::unique_ptr<RegistryKey> OpenSubkey(const std::string& path) override {
    OwnedKey key = OpenRegistryKey(key_, path, KEY_ALL_ACCESS);
    if (!key) return nullptr;
    return std::make_unique<Win32RegistryKey>(std::move(key));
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
  OwnedKey owned_;
  HKEY key_;
};

}  // namespace

std::unique_ptr<RegistryKey> Win32Registry::Root(RegistryHive hive) {
  return std::make_unique<Win32RegistryKey>(RootKey(hive));
}

void NotifyAssociationsChanged() { SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr); }

}  // namespace vantrell
