#include "ui/program_file.h"

#include <windows.h>

namespace vantrell {

std::string ProgramPath() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A path that fills the buffer may be cut: no path is better than another file's.
  if (n == 0 || n >= sizeof path) return {};
  return std::string(path, n);
}

}  // namespace vantrell
