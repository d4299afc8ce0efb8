/*
 * Asks the system about the current directory, paths and icons; PathExists and ShellIcon keep its
 * error boxes away meanwhile.
 */
#include "ui/dir_tree_internal.h"

namespace vantrell::dir_tree_internal {

std::string CurrentDirectory() {
  DWORD size = GetCurrentDirectoryA(0, nullptr);
  std::string text(size + 1, '\0');
  DWORD length = GetCurrentDirectoryA(size + 1, text.data());
  // On success length excludes the zero; a length above size means the directory grew in between,
  // and the text becomes empty.
  text.resize(length <= size ? length : 0);
  return text;
}

bool PathExists(const std::string& path) {
  ErrorModeScope errors;
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string DriveRoot(int index) { return std::string(1, static_cast<char>('A' + index)) + ":\\"; }

int ShellIcon(const std::string& path, UINT flags) {
  ErrorModeScope errors;
  SHFILEINFOA info = {};
  SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, flags);
  return info.iIcon;
}

}  // namespace vantrell::dir_tree_internal
