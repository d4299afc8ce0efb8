#include "engine/folders/system_folders_win32.h"

#include <windows.h>

#include <cstring>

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
  explicit Win32Key(HKEY key) : key_(key) {}
  Win32Key(const Win32Key&) = delete;
  Win32Key& operator=(const Win32Key&) = delete;
  ~Win32Key() override { RegCloseKey(key_); }

  std::string QueryValue(const std::string& name) override {
    // Cleared before every query, so that a short value without a terminating zero cannot pick
    // up the tail of the value read before it.
    BYTE buffer[kSystemFolderBufferSize] = {};
    DWORD type = 0;
    DWORD size = kSystemFolderBufferSize;
    if (RegQueryValueExA(key_, name.c_str(), nullptr, &type, buffer, &size) != ERROR_SUCCESS) {
      return {};
    }
    const char* text = reinterpret_cast<const char*>(buffer);
    return std::string(
        text, strnlen(text, size < kSystemFolderBufferSize ? size : kSystemFolderBufferSize));
  }

 private:
  HKEY key_;
};

}  // namespace

std::string Win32SystemFolderSource::WindowsDirectory() {
  return ReadDirectory(GetWindowsDirectoryA);
}

std::string Win32SystemFolderSource::SystemDirectory() {
  return ReadDirectory(GetSystemDirectoryA);
}

std::unique_ptr<SystemFolderKey> Win32SystemFolderSource::OpenKey(Root root,
                                                                  const std::string& subkey) {
  HKEY key = nullptr;
  HKEY root_key = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(static_cast<uint32_t>(root)));
  if (RegOpenKeyExA(root_key, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
    return nullptr;
  }
  return std::make_unique<Win32Key>(key);
}

SystemFolders ReadSystemFoldersFromWindows() {
  Win32SystemFolderSource source;
  return ReadSystemFolders(source);
}

}  // namespace vantrell
