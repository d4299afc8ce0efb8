#include "engine/folders/system_folders_win32.h"

#include <windows.h>

#include <cstring>

#include "engine/registry/owned_key.h"

namespace vantrell {
namespace {

using DirectoryCall = UINT(WINAPI*)(LPSTR, UINT);

std::string ReadDirectory(DirectoryCall call) {
  char buffer[kSystemFolderBufferSize] = {};
  UINT result = call(buffer, kSystemFolderBufferSize);
  if (result == 0 || result > kSystemFolderBufferSize) return {};
  return std::string(buffer, strnlen(buffer, kSystemFolderBufferSize));
}

class Win32Key : public SystemFolderKey {
 public:
  explicit Win32Key(OwnedKey key) : key_(std::move(key)) {}

  std::string QueryValue(const std::string& name) override {
    // Cleared before every query, so that a short value without a terminating zero cannot pick
    // up the tail of the value read before it.
    BYTE buffer[kSystemFolderBufferSize] = {};
    DWORD type = 0;
    DWORD size = kSystemFolderBufferSize;
    if (RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, buffer, &size) != ERROR_SUCCESS) {
      return {};
    }
    const char* text = reinterpret_cast<const char*>(buffer);
    return std::string(
        text, strnlen(text, size < kSystemFolderBufferSize ? size : kSystemFolderBufferSize));
  }

 private:
  OwnedKey key_;
};

}  // namespace

std::string Win32SystemFolderSource::WindowsDirectory() {
  return ReadDirectory(GetWindowsDirectoryA);
}

std::string Win32SystemFolderSource::SystemDirectory() {
  return ReadDirectory(GetSystemDirectoryA);
}

std::unique_ptr<SystemFolderKey> Win32SystemFolderSource::OpenKey(RegistryHive root,
                                                                  const std::string& subkey) {
  OwnedKey key = OpenRegistryKey(RootKey(root), subkey, KEY_QUERY_VALUE);
  if (!key) return nullptr;
  return std::make_unique<Win32Key>(std::move(key));
}

SystemFolders ReadSystemFoldersFromWindows() {
  Win32SystemFolderSource source;
  return ReadSystemFolders(source);
}

}  // namespace vantrell
