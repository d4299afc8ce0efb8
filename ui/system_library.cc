#include "ui/system_library.h"

namespace vantrell {
namespace {

// Not declared for the oldest supported Windows; looked up where they are used.
constexpr DWORD kSearchDllLoadDir = 0x00000100;  // LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR
constexpr DWORD kSearchSystem32 = 0x00000800;    // LOAD_LIBRARY_SEARCH_SYSTEM32

FARPROC Kernel32Routine(const char* name) {
  return GetProcAddress(GetModuleHandleA("kernel32.dll"), name);
}

bool HasSearchFlags() { return Kernel32Routine("SetDefaultDllDirectories") != nullptr; }

}  // namespace

void RestrictLibrarySearch() {
  using SetDefaultDllDirectoriesProc = BOOL(WINAPI*)(DWORD);
  using SetDllDirectoryProc = BOOL(WINAPI*)(LPCSTR);
  if (auto set_default = reinterpret_cast<SetDefaultDllDirectoriesProc>(
          reinterpret_cast<void*>(Kernel32Routine("SetDefaultDllDirectories")))) {
    if (set_default(kSearchSystem32)) return;
  }
  // Older systems: at least the current folder leaves the search.
  if (auto set_directory = reinterpret_cast<SetDllDirectoryProc>(
          reinterpret_cast<void*>(Kernel32Routine("SetDllDirectoryA")))) {
    set_directory("");
  }
}

HMODULE LoadSystemLibrary(const char* name) {
  char folder[MAX_PATH + 1];
  const UINT length = GetSystemDirectoryA(folder, sizeof folder);
  if (length == 0 || length >= sizeof folder) return nullptr;
  return LoadLibraryFrom(std::string(folder, length) + "\\" + name);
}

HMODULE LoadLibraryFrom(const std::string& path) {
  if (HasSearchFlags()) return LoadLibraryExA(path.c_str(), nullptr, kSearchDllLoadDir | kSearchSystem32);
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

}  // namespace vantrell
