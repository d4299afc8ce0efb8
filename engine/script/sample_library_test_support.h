#pragma once
// The sample support library in tests: where its builds lie, and the environment variables that
// steer it (where it records its calls, what it vetoes, returns and raises).

#include <windows.h>

#include <string>

#include "ui/program_file.h"

namespace vantrell::testing {

inline constexpr const char* kSampleVariables[] = {
    "VANTRELL_SAMPLE_RECORD",          "VANTRELL_SAMPLE_VETO",    "VANTRELL_SAMPLE_SYSTEM_FOLDERS",
    "VANTRELL_SAMPLE_INSTALL_FOLDERS", "VANTRELL_SAMPLE_REQUIRE", "VANTRELL_SAMPLE_DESELECT",
    "VANTRELL_SAMPLE_FAULT",           "VANTRELL_SAMPLE_RAISE",   "VANTRELL_SAMPLE_SELF_CATCH",
    "VANTRELL_SAMPLE_UNMASK_FPU",      "VANTRELL_SAMPLE_ATTACH",
};

// The sample library's builds lie beside the test program.
inline std::string BesideThisProgram(const std::string& name) {
  const std::string path = ProgramPath();
  return path.substr(0, path.rfind('\\') + 1) + name;
}

// Removes every variable of the sample library from this process's environment.
inline void ClearSampleVariables() {
  for (const char* name : kSampleVariables) SetEnvironmentVariableA(name, nullptr);
}

inline void SetSampleVariable(const char* name, const std::string& value) {
  SetEnvironmentVariableA(name, value.c_str());
}

}  // namespace vantrell::testing
