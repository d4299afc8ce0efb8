#pragma once
// Linux programs started from the Windows tests under Wine: an outside reader of the files the
// engine writes (lnkinfo for shell links).

#include <windows.h>

#include <optional>
#include <string>

#include "engine/files/win32_test_support.h"

namespace vantrell::testing {

// The Unix path of a Windows path, when running under Wine; empty elsewhere.
inline std::string UnixPath(const std::string& path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!to_unix) return {};
  wchar_t wide[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
  char* unix_path = to_unix(wide);
  if (!unix_path) return {};
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

// Runs `shell_command` with the machine's own shell (a Linux program, which Wine starts
// directly) and returns what it wrote to its standard output and error, collected in `folder`
// (ending in "\\"). Wine gives no handle of such a process to wait on, so the command's output
// file is renamed into place when it is complete.
inline std::optional<std::string> RunUnixShell(const std::string& shell_command, const std::string& folder) {
  const std::string unix_folder = UnixPath(folder);
  if (unix_folder.empty()) return std::nullopt;
  const std::string part = unix_folder + "/unix-output.part", done = unix_folder + "/unix-output.txt";
  std::string command_line = "\"Z:\\bin\\sh\" -c \"(" + shell_command + ") >'" + part + "' 2>&1; mv '" + part +
                             "' '" + done + "'\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessA("Z:\\bin\\sh", command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process))
    return std::nullopt;
  if (process.hProcess) CloseHandle(process.hProcess);
  if (process.hThread) CloseHandle(process.hThread);
  // A bound against hanging, not a measure of speed.
  for (int i = 0; i < 1200 && !Win32FileExists(folder + "unix-output.txt"); ++i) Sleep(50);
  if (!Win32FileExists(folder + "unix-output.txt")) return std::nullopt;
  return Win32ReadFile(folder + "unix-output.txt");
}

// The value of `label` in lnkinfo's "Link information" list ("\tLocal path\t\t\t: C:\...").
inline std::string LnkinfoField(const std::string& output, const std::string& label) {
  const size_t at = output.find("\t" + label + "\t");
  if (at == std::string::npos) return "<no " + label + ">";
  const size_t start = output.find(": ", at) + 2;
  return output.substr(start, output.find_first_of("\r\n", start) - start);
}

}  // namespace vantrell::testing
