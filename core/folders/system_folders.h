#pragma once
// The standard folders of the machine and of the current user, each from the system or the
// registry, with a default built from another folder when the source gives nothing.

#include <memory>
#include <string>

#include "core/install/registry_keys.h"

namespace vantrell {

// Complete paths without a trailing backslash.
struct SystemFolders {
  std::string WindowsFolder;
  std::string SystemFolder;
  std::string ProgramFilesFolder;
  std::string CommonFilesFolder;
  std::string StartMenuFolder;
  std::string ProgramsFolder;
  std::string StartupFolder;
  std::string DesktopFolder;
  std::string SendToFolder;
  std::string WininitPath;  // WindowsFolder + "\WININIT.INI"
};

// An open registry key of a SystemFolderSource; closed when destroyed.
class SystemFolderKey {
 public:
  virtual ~SystemFolderKey() = default;
  // The value's text up to its first zero byte, or empty when the value does not count (absent,
  // unreadable, too long for the buffer, or empty).
  virtual std::string QueryValue(const std::string& name) = 0;
};

// The operating system's answers that the folders are read from.
class SystemFolderSource {
 public:
  virtual ~SystemFolderSource() = default;
  // The Windows and system directories, or empty when the system gives none.
  virtual std::string WindowsDirectory() = 0;
  virtual std::string SystemDirectory() = 0;
  // Opens `subkey` below `root` for querying values; null when it does not open.
  virtual std::unique_ptr<SystemFolderKey> OpenKey(RegistryHive root, const std::string& subkey) = 0;
};

inline constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";
inline constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Every folder from its source in `source`, or its default. Never fails.
SystemFolders ReadSystemFolders(SystemFolderSource& source);

}  // namespace vantrell
