#pragma once
// What the uninstaller removes for one installation log, and in which order, decided without
// touching the machine: which files may be deleted directly and which only through their
// shared-library count, which registry values go and which keys may follow them once empty,
// which file-type blocks are undone, and which folders are tried once the files are gone.
//
// A log is a text file anybody can change, so the plan trusts it only as far as the folders it
// records: a file outside them is handled only through its count, and a path that is not a plain
// absolute local path is never touched.

#include <optional>
#include <string>
#include <vector>

#include "core/files/path_rule.h"
#include "core/install/install_log.h"
#include "core/install/registry.h"

namespace vantrell {

// What the uninstaller knows of the machine itself (not from the log). Paths without a trailing
// backslash.
struct RemovalSetting {
  // Folders that belong to the system or to every program (the Windows and system folders,
  // Program Files, Common Files, the start menu, the program menu root, the desktop...): never
  // removed, and never a root of trust even when a log records one.
  std::vector<std::string> KeptFolders;
  // The user's shell folders (desktop, start menu, program menu, startup, send-to): a shortcut
  // (".lnk") or internet shortcut (".url") file below one of them may be deleted directly.
  std::vector<std::string> ShortcutFolders;
  std::string LogPath;  // the log's own path, deleted at the very end
};

enum class FileRemoval {
  Direct,     // a shared-library count is lowered when there is one; else the file is deleted
  CountOnly,  // outside every trusted folder: only a count is lowered, and the file deleted at zero
};

struct PlannedFile {
  std::string Path;
  FileRemoval How = FileRemoval::Direct;
};

struct PlannedValue {
  RegistryHive Hive = RegistryHive::LocalMachine;
  std::string Key;   // below the root
  std::string Name;  // empty: the default value
  // When set, the value is deleted only while the value `Name` of the same key holds `Text`: the
  // uninstall entry and the pointer to the log go only while they still name this log.
  struct Guard {
    std::string Name, Text;
  };
  std::optional<Guard> OnlyIf;
};

struct PlannedKey {
  RegistryHive Hive = RegistryHive::LocalMachine;
  std::string Key;
};

struct RemovalPlan {
  std::vector<PlannedFile> Files;        // the installed-files section's order
  std::vector<std::string> Refused;      // file paths and registry lines never touched
  std::vector<PlannedValue> Values;      // the registry section's order, the entry and pointer last
  std::vector<PlannedKey> Keys;          // deleted when they hold nothing, deepest first
  std::vector<LoggedFileType> FileTypes; // blocks to undo, the log's order
  std::string LogPath;                   // before the folders: it usually lies in one
  std::vector<std::string> Folders;      // removed when empty, deepest first
};

// Registry keys never removed, even when empty: below each root, "Software", the keys on the way
// to the system's uninstall list, the list itself, the shared-library counts and the classes.
bool IsKeptRegistryKey(const std::string& key);

RemovalPlan PlanRemoval(const InstallLogContents& log, const RemovalSetting& setting);

// One line per step, in order, for tests and for the record: "file C:\a.txt", "counted C:\b.dll",
// "refused ..\x", "value HKEY_LOCAL_MACHINE\Software\A\tName", "key HKEY_CURRENT_USER\Software\A",
// "type .ext", "folder C:\A", "log C:\A\Pentaro.log".
std::vector<std::string> DescribePlan(const RemovalPlan& plan);

// Undoing one value of a file type: `current` is what the registry holds now, `set` what the
// installation wrote, `prior` what was there before it. Nothing when the value is left as it is
// (the installation did not change it, or somebody changed it since); an empty text when the
// value is to be deleted (there was none before); otherwise the prior text to write back.
std::optional<std::string> RestoredFileTypeValue(const std::optional<std::string>& current, const std::string& set,
                                                 const std::string& prior);

// The extension of a block names a key directly below the classes root: ".", then a name
// without backslashes.
bool IsPlainExtension(const std::string& extension);

}  // namespace vantrell
