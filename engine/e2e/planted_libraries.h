// Libraries planted under the names of system libraries, and what a process has loaded.
#pragma once

#include <windows.h>
// After windows.h, whose types it needs.
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/e2e/setup_driver.h"
#include "engine/files/win32_test_support.h"

namespace vantrell::e2e {

// Names that a program or the system components it uses look up by name alone.
inline const char* const kPlantedNames[] = {"version.dll",  "uxtheme.dll", "riched20.dll", "msftedit.dll",
                                     "comctl32.dll", "dwmapi.dll",  "cryptbase.dll"};

inline std::vector<std::string> ModulePaths(DWORD pid) {
  std::vector<std::string> paths;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snapshot == INVALID_HANDLE_VALUE) return paths;
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module))
    paths.push_back(module.szExePath);
  CloseHandle(snapshot);
  return paths;
}

inline bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text.c_str(), static_cast<int>(prefix.size()),
                        prefix.c_str(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

// Copies of a library of the tests under every name of kPlantedNames in `folder`.
inline void PlantLibraries(const std::string& folder) {
  const std::string library = ProgramFolder() + "sample_support.dll";
  for (const char* name : kPlantedNames)
    ASSERT_TRUE(CopyFileA(library.c_str(), (folder + name).c_str(), FALSE)) << folder << name;
}

}  // namespace vantrell::e2e
