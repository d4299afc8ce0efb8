#pragma once
// The system folders from the real Windows directory calls and registry.

#include <memory>
#include <string>

#include "core/folders/system_folders.h"

namespace vantrell {

// Buffer size, in characters and bytes, of every directory call and registry query here.
inline constexpr unsigned kSystemFolderBufferSize = 261;

class Win32SystemFolderSource : public SystemFolderSource {
 public:
  // GetWindowsDirectoryA / GetSystemDirectoryA; empty for a result of 0 or one above the buffer.
  std::string WindowsDirectory() override;
  std::string SystemDirectory() override;
  // RegOpenKeyExA with KEY_QUERY_VALUE; the key is closed with RegCloseKey when destroyed.
  std::unique_ptr<SystemFolderKey> OpenKey(RegistryHive root, const std::string& subkey) override;
};

// ReadSystemFolders on Win32SystemFolderSource.
SystemFolders ReadSystemFoldersFromWindows();

}  // namespace vantrell
