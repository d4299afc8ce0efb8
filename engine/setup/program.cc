#include "engine/setup/program.h"

#include <windows.h>

namespace vantrell {

int RunSetup(const std::string&) {
  MessageBoxA(nullptr, kRefusalText, kRefusalCaption, MB_ICONERROR);
  return 0;
}

}  // namespace vantrell
