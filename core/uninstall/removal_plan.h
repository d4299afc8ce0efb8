#pragma once
// What the uninstaller removes for one installation log, and in which order, decided before
// anything is touched: which files may be deleted directly and which only through their
// shared-library count, which registry values go and which keys may follow them once empty,
// which file-type blocks are undone, and which folders are tried once the files are gone.
//
// The plan is made only from a log whose digest matched the one the installation recorded, but
// the disk may have changed since: every path is resolved, and only what lies inside the log's
// trusted roots through real folders is deleted directly. A file elsewhere goes only through
// its shared-library count; a path that is not plain, or that leads through a link, is refused.

#include <optional>
#include <string>
#include <vector>

#include "core/files/path_rule.h"
#include "core/install/install_log.h"
#include "core/install/registry.h"

namespace vantrell {

// What a shell link (.lnk) points at, read without resolving it.
struct ShellLinkTarget {
  std::string Path, Arguments;
};

// The machine's answers the plan needs: the path rule's, and the targets of shell links.
class RemovalFacts : public PathFacts {
 public:
  // Nothing when `path` is not a shell link that can be read.
  virtual std::optional<ShellLinkTarget> LinkTarget(const std::string& path) const = 0;
};

// What the uninstaller knows of the machine itself (not from the log).
struct RemovalSetting {
  KeptFolders Kept;           // never roots of trust, never removed
  std::string LogPath;        // the log as the uninstaller was started with it
  std::string UninstallerPath;  // the installed uninstaller, which the shortcuts may start
};

enum class FileRemoval {
  Direct,     // inside a root: its count is lowered when it has one, else it is deleted
  CountOnly,  // outside the roots: only its count is lowered, and the file deleted at zero
};

struct PlannedFile {
  std::string Path;  // resolved
  FileRemoval How = FileRemoval::Direct;
  // The value names under which its count may be kept, in the order they are looked up: every
  // spelling the log gave it (the installation counted it under that one), then the resolved.
  std::vector<std::string> CountNames;
};

struct PlannedValue {
  RegistryHive Hive = RegistryHive::LocalMachine;
  std::string Key;   // below the root, folded
  std::string Name;  // empty: the default value
  // When set, the value is deleted only while the value `Name` of the same key holds `Text`: the
  // uninstall entry and the pointer to the log go only while they still name this log.
  struct Guard {
    std::string Name, Text;
  };
  std::optional<Guard> OnlyIf;
  // Deleted only when it is the only thing left in its key (the engine's start-up value under
  // the maker's key, which every product shares).
  bool OnlyWhenAlone = false;
};

struct PlannedKey {
  RegistryHive Hive = RegistryHive::LocalMachine;
  std::string Key;
};

// A line of the log that is never acted on, and why.
struct RefusedItem {
  std::string Item, Why;
};

struct RemovalPlan {
  std::vector<PlannedFile> Files;        // the installed-files section's order, one per resolved path
  std::vector<RefusedItem> Refused;      // file paths, registry lines and blocks never touched
  std::vector<PlannedValue> Values;      // the registry section's order
  std::vector<LoggedFileType> FileTypes; // blocks to undo, the log's order
  // The product's records: the uninstall entry, the pointer to the log, the digest and the log
  // itself. Kept (empty) when the log is incomplete: the product can then be removed again.
  std::vector<PlannedValue> Records;     // the entry and pointer, then the start-up value
  // The digest recorded for the log, forgotten before the start-up value is looked at.
  struct Digest {
    std::string ProductName, LogPath;
  };
  std::optional<Digest> ForgetDigest;
  std::vector<PlannedKey> Keys;          // deleted when they hold nothing, deepest first
  std::string LogPath;                   // before the folders: it usually lies in one
  std::vector<std::string> Folders;      // removed when empty, deepest first
};

// What the log says, and how far it is trusted.
struct TrustedLog {
  const InstallLogContents& Log;
  // The log is whole: its digest covers all of it and its reader found its last section. Else
  // what it lists is removed, but the product's records stay.
  bool Complete = false;
};

// Registry keys never deleted, even when empty: keys that existed before any installation
// (each root's first level, Software\Microsoft and the system's keys below it such as Run,
// RunOnce, Policies, Uninstall and SharedDLLs, the services, the classes and their first level).
// The log does not record which keys an installation created, so this list decides. `key` is
// folded.
bool IsKeptRegistryKey(const std::string& key);

// Keys whose own values belong to no product, so that a log line naming one is refused.
bool IsSharedRegistryKey(const std::string& key);

RemovalPlan PlanRemoval(const TrustedLog& log, const RemovalSetting& setting, const RemovalFacts& facts);

// Only the records: the uninstall entry and the pointer to the log (while they name it), and the
// digest. What the uninstaller offers to remove when the log cannot be trusted.
RemovalPlan PlanRecordsRemoval(const std::string& product_name, const std::string& log_path);

// One line per step, in order, for tests and for the record: "file C:\a.txt", "counted C:\b.dll",
// "value HKEY_LOCAL_MACHINE\Software\A\tName", "type .ext", "record ...", "digest",
// "key HKEY_CURRENT_USER\Software\A", "log C:\A\Pentaro.log", "folder C:\A", "refused ...".
std::vector<std::string> DescribePlan(const RemovalPlan& plan);

// Undoing one value of a file type: `current` is what the registry holds now, `set` what the
// installation wrote, `prior` what was there before it. Nothing when the value is left as it is
// (the installation did not change it, or somebody changed it since); an empty text when the
// value is to be deleted (there was none before); otherwise the prior text to write back.
std::optional<std::string> RestoredFileTypeValue(const std::optional<std::string>& current, const std::string& set,
                                                 const std::string& prior);

// The extension of a block names a key directly below the classes root: ".", then a name
// without backslashes or control characters.
bool IsPlainExtension(const std::string& extension);

// A block is undone only in the class that the extension names now (`class_name`, the default
// value of its key) while that class is still the product's. The log does not record the class's
// name, but the installation always set the class's description (`class_description`, its
// default value now) to the block's: a class that holds another description was taken over by
// somebody else since, or was never the product's.
bool IsClassStillTheProducts(const LoggedFileType& type, const std::optional<std::string>& class_name,
                             const std::optional<std::string>& class_description);

}  // namespace vantrell
