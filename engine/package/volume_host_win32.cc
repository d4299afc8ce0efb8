#include "engine/package/volume_host_win32.h"

#include <windows.h>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

class Win32VolumeFile : public VolumeFile {
 public:
  explicit Win32VolumeFile(HANDLE handle) : handle_(handle) {}
  ~Win32VolumeFile() override { CloseHandle(handle_); }
  Win32VolumeFile(const Win32VolumeFile&) = delete;
  Win32VolumeFile& operator=(const Win32VolumeFile&) = delete;

  size_t Read(void* buffer, size_t count) override {
    DWORD read = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(count), &read, nullptr))
      throw EInOutError(SystemErrorText(GetLastError()));
    return read;
  }
  void Seek(uint32_t offset) override {
    LONG high = 0;
    if (SetFilePointer(handle_, static_cast<LONG>(offset), &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
        GetLastError() != NO_ERROR)
      throw EInOutError(SystemErrorText(GetLastError()));
  }
  uint32_t Tell() override { return SetFilePointer(handle_, 0, nullptr, FILE_CURRENT); }
  uint64_t Size() override {
    DWORD high = 0;
    DWORD low = GetFileSize(handle_, &high);
    return (uint64_t(high) << 32) | low;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::string SystemErrorText(unsigned long code) {
  char* text = nullptr;
  DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string result = n ? std::string(text, n) : "System error " + std::to_string(code);
  if (text) LocalFree(text);
  while (!result.empty() && (result.back() == '\n' || result.back() == '\r' || result.back() == ' ' ||
                             result.back() == '.'))
    result.pop_back();
  return result;
}

bool Win32VolumeHost::FileExists(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::unique_ptr<VolumeFile> Win32VolumeHost::OpenRead(const std::string& path) {
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw EInOutError(SystemErrorText(GetLastError()));
  return std::make_unique<Win32VolumeFile>(handle);
}

}  // namespace vantrell
