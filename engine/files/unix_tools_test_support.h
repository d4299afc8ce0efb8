#pragma once
// Linux programs started from the Windows tests under Wine: an outside reader of the files the
// engine writes (lnkinfo for shell links), symbolic links as an attacker makes them on the
// machine's own file system, and small or read-only disks.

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
  // Wine gives no process handle for a Linux program, and leaves garbage in the thread handle:
  // closing that would close whatever handle of this process has that value.
  if (process.hProcess) {
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
  }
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

// Quotes `text` for the shell.
inline std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A Linux symbolic link at the Windows path `link`, to `target` as given (a Unix path, or
// anything for a link to nowhere). `folder` (ending in "\\") holds the shell's output. True when
// the link is there.
inline bool MakeUnixLink(const std::string& target, const std::string& link, const std::string& folder) {
  const std::string unix_link = UnixPath(link);
  if (unix_link.empty()) return false;
  const std::optional<std::string> output =
      RunUnixShell("ln -s " + ShellQuoted(target) + " " + ShellQuoted(unix_link) + " && test -L " +
                       ShellQuoted(unix_link) + " && echo linked",
                   folder);
  DeleteFileA((folder + "unix-output.txt").c_str());
  return output && output->find("linked") != std::string::npos;
}

// Whether the Windows path `path` is a Linux symbolic link now.
inline bool IsUnixLink(const std::string& path, const std::string& folder) {
  const std::string unix_path = UnixPath(path);
  if (unix_path.empty()) return false;
  const std::optional<std::string> output =
      RunUnixShell("test -L " + ShellQuoted(unix_path) + " && echo link", folder);
  DeleteFileA((folder + "unix-output.txt").c_str());
  return output && output->find("link") != std::string::npos;
}

// A tmpfs mounted on a new folder `name` of `scratch` while it lives, with mount options such as
// "size=256k" or "ro": a disk that fills, or one that takes no file. Mounting needs the rights to
// do so (root in the test machine); Mounted() tells.
class MountedTmpfs {
 public:
  MountedTmpfs(const Win32ScratchFolder& scratch, const std::string& name, const std::string& options)
      : scratch_(scratch), path_(scratch.Path(name) + "\\") {
    CreateDirectoryA(path_.c_str(), nullptr);
    unix_path_ = UnixPath(path_);
    if (unix_path_.empty()) return;
    const std::optional<std::string> output = RunUnixShell(
        "mount -t tmpfs -o " + ShellQuoted(options) + " vantrell-test " + ShellQuoted(unix_path_) + " && echo mounted",
        scratch_.Path());
    DeleteFileA(scratch_.Path("unix-output.txt").c_str());
    mounted_ = output && output->find("mounted") != std::string::npos;
  }
  ~MountedTmpfs() {
    if (!mounted_) return;
    RunUnixShell("umount " + ShellQuoted(unix_path_), scratch_.Path());
    DeleteFileA(scratch_.Path("unix-output.txt").c_str());
  }
  MountedTmpfs(const MountedTmpfs&) = delete;
  MountedTmpfs& operator=(const MountedTmpfs&) = delete;

  bool Mounted() const { return mounted_; }
  // The folder, ending in "\\".
  const std::string& Path() const { return path_; }

 private:
  const Win32ScratchFolder& scratch_;
  std::string path_;
  std::string unix_path_;
  bool mounted_ = false;
};

}  // namespace vantrell::testing
