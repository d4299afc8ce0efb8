#pragma once
// What the files of TDirTree share (dir_tree.cc, dir_tree_drives.cc, dir_tree_folders.cc,
// dir_tree_shell.cc): scopes held around probes and tree updates, and the few questions asked
// of the file system and the shell from more than one of them. Not for other users.

#include <windows.h>
#include <shellapi.h>

#include <cstdint>
#include <string>

#include "ui/tree_view.h"

namespace vantrell::dir_tree_internal {

inline constexpr UINT kIconFlags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
inline constexpr UINT kOpenIconFlags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON;

// Asks the tree to delete the node of a folder that has gone, once the expansion is over.
inline constexpr UINT kDropVanishedMessage = WM_APP + 0x31;

// The system's critical-error boxes (such as "drive not ready") stay away while it lives.
class ErrorModeScope {
 public:
  ErrorModeScope() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {
    SetErrorMode(old_ | SEM_FAILCRITICALERRORS);
  }
  ~ErrorModeScope() { SetErrorMode(old_); }
  ErrorModeScope(const ErrorModeScope&) = delete;
  ErrorModeScope& operator=(const ErrorModeScope&) = delete;

 private:
  UINT old_;
};

class WaitCursor {
 public:
  WaitCursor() : old_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
  ~WaitCursor() { SetCursor(old_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR old_;
};

class UpdateScope {
 public:
  explicit UpdateScope(TTreeView& tree) : tree_(tree) { tree_.BeginUpdate(); }
  ~UpdateScope() { tree_.EndUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  TTreeView& tree_;
};

// Holds selection changes back while it lives, and reports nothing when it ends.
class SilentChange {
 public:
  explicit SilentChange(int& lock) : lock_(lock) { --lock_; }
  ~SilentChange() { ++lock_; }
  SilentChange(const SilentChange&) = delete;
  SilentChange& operator=(const SilentChange&) = delete;

 private:
  int& lock_;
};

std::string CurrentDirectory();
// Whether the file or folder is there; a drive without its medium puts no box up.
bool PathExists(const std::string& path);
// "A:\" for 0.
std::string DriveRoot(int index);
// The path's icon in the system image list (kIconFlags, kOpenIconFlags).
int ShellIcon(const std::string& path, UINT flags);

// The drive's volume serial, -1 when the volume cannot be read (dir_tree_drives.cc).
std::int32_t VolumeSerial(char letter);

}  // namespace vantrell::dir_tree_internal
