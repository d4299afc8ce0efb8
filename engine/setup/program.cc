#include "engine/setup/program.h"

#include <windows.h>

#include "core/setup/command_line.h"

namespace vantrell {
namespace {

bool IsExistingFile(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

int RunSetup(const std::string& command_line) {
  std::vector<std::string> parameters = ParseParameters(command_line);
  if (parameters.size() != 1 || !IsExistingFile(parameters[0])) {
    MessageBoxA(nullptr, kRefusalText, kRefusalCaption, MB_ICONERROR);
    return 0;
  }
  return 0;
}

}  // namespace vantrell
