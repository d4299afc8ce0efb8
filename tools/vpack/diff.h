#pragma once
// What installing one package over an installation of another does, decided with the engine's own
// rules: the plan of both installations, the log the first one leaves, what the second takes over
// from it, the decision for each file that is already there and the removal of what the second no
// longer places.
//
// The machine is a model: its system folders are their variables ("%PROGRAMFILES%"), every
// default folder of the packages as they hold it, no folder chosen by hand, every component at its
// default selection in the first installation, nobody else's files at the destinations, no links.

#include <optional>
#include <string>
#include <vector>

#include "tools/vpack/package_reader.h"

namespace vantrell::vpack {

// One data file as a package holds it.
struct DiffFileFacts {
  size_t DataFile = 0;
  std::string Name;
  uint32_t Size = 0;
  uint32_t Crc = 0;
  uint32_t Date = 0;  // DOS date-time
  TDataFileVersion Version;
  uint8_t ReplaceMode = 0;
};

enum class FileChange {
  Added,      // nothing of the old installation at its path: placed
  Replaced,   // the old installation's copy is replaced by the new file
  Identical,  // same size and CRC-32: the old copy stays
  Kept,       // different content, but its replace mode or version keeps the old copy
  Removed,    // the old installation's, not placed by the new one: deleted by the update
  Left,       // the old installation's, not placed by the new one, and not touched
};

struct FileDiff {
  FileChange Change = FileChange::Added;
  std::string Component;  // of the new package; of the old one for Removed and Left
  std::string Folder;
  std::string Path;
  std::string Reason;  // why it is kept, left, or removed only by its count
  std::optional<DiffFileFacts> Old, New;
};

enum class ItemChange { Added, Changed, Dropped };

// A shortcut, an internet shortcut, a registry value or a file type, with its text on each side.
struct ItemDiff {
  ItemChange Change = ItemChange::Added;
  std::string Key;  // the link's path, "key [value]", the extension
  std::string Old, New;
};

struct PackageDiff {
  std::string OldPath, NewPath;
  std::vector<std::string> ComponentsGone;  // by name: in the old package, not in the new
  std::vector<std::string> ComponentsNew;   // by name: in the new package, not in the old
  std::vector<FileDiff> Files;  // in the new installation's order, then the old installation's
  std::vector<ItemDiff> Shortcuts, Registry, FileTypes;
};

// The packages are changed on the way (folder paths, the new one's selection): open them for this
// call alone.
PackageDiff DiffPackages(OpenedPackage& old_package, OpenedPackage& new_package);

std::string FileChangeName(FileChange change);
std::string ItemChangeName(ItemChange change);

std::string DiffText(const PackageDiff& diff);
std::string DiffJson(const PackageDiff& diff);

}  // namespace vantrell::vpack
