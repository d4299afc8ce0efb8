#include "tools/vpack/default_uninstaller.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vantrell::vpack {
namespace {

namespace fs = std::filesystem;

fs::path RunningProgram() {
#ifdef _WIN32
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
  return fs::path(std::string(path, n));
#else
  std::error_code error;
  return fs::read_symlink("/proc/self/exe", error);
#endif
}

bool IsFile(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::is_regular_file(path, error);
}

}  // namespace

std::optional<std::string> DefaultUninstallerPath() {
  if (const char* named = std::getenv(kUninstallerVariable)) {
    if (IsFile(named)) return std::string(named);
    return std::nullopt;
  }
  const fs::path beside = RunningProgram().parent_path() / "UnPentaro.exe";
  if (IsFile(beside)) return beside.string();
#ifdef VANTRELL_DEFAULT_UNINSTALLER
  if (IsFile(VANTRELL_DEFAULT_UNINSTALLER)) return std::string(VANTRELL_DEFAULT_UNINSTALLER);
#endif
  return std::nullopt;
}

std::optional<std::string> ShippedProgramPath(const char* file_name, const char* variable) {
  if (const char* named = std::getenv(variable)) {
    if (IsFile(named)) return std::string(named);
    return std::nullopt;
  }
  const fs::path beside = RunningProgram().parent_path() / file_name;
  if (IsFile(beside)) return beside.string();
#ifdef VANTRELL_SHIPPED_DIR
  const fs::path built = fs::path(VANTRELL_SHIPPED_DIR) / file_name;
  if (IsFile(built)) return built.string();
#endif
  return std::nullopt;
}

}  // namespace vantrell::vpack
