#include "engine/setup/temp_folder_win32.h"

#include <windows.h>

namespace vantrell {
namespace {

// The system's cryptographic random source (RtlGenRandom): a name no one can guess ahead.
bool RandomBytes(void* buffer, ULONG size) {
  using GenRandomProc = BOOLEAN(WINAPI*)(PVOID, ULONG);
  const HMODULE advapi = GetModuleHandleA("advapi32.dll");
  auto generate = reinterpret_cast<GenRandomProc>(
      reinterpret_cast<void*>(advapi ? GetProcAddress(advapi, "SystemFunction036") : nullptr));
  return generate && generate(buffer, size);
}

std::string Hex(const unsigned char* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += "0123456789abcdef"[bytes[i] >> 4];
    text += "0123456789abcdef"[bytes[i] & 15];
  }
  return text;
}

}  // namespace

std::optional<std::string> SystemTempPath() {
  char buffer[MAX_PATH + 1];
  const DWORD n = GetTempPathA(sizeof buffer, buffer);
  // A path longer than the buffer comes back as the size it would need, the buffer untouched.
  if (n == 0 || n >= sizeof buffer) return std::nullopt;
  return std::string(buffer, n);
}

std::string CreatePrivateFolder(const std::string& parent) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    unsigned char bytes[8];
    if (!RandomBytes(bytes, sizeof bytes)) return "";
    const std::string folder = parent + "vs" + Hex(bytes, sizeof bytes) + ".tmp";
    if (CreateDirectoryA(folder.c_str(), nullptr)) return folder + "\\";
    // Someone has the name already (or made it first): never use it, take another.
    if (GetLastError() != ERROR_ALREADY_EXISTS) return "";
  }
  return "";
}

void RemoveFolderTree(const std::string& folder) {
  if (folder.empty()) return;
  WIN32_FIND_DATAA found;
  const HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string path = folder + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveFolderTree(path + "\\");
      } else {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(folder.substr(0, folder.size() - 1).c_str());
}

}  // namespace vantrell
