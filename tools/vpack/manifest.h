#pragma once
// The publisher's description of a package, read from a TOML manifest. Texts are held in the
// package's ANSI code page; source paths are absolute (the manifest names them relative to itself).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/script/background_settings.h"
#include "core/script/data_files.h"

namespace vantrell::vpack {

// A manifest that cannot be used: one line per problem, each naming its manifest entry.
class ManifestError : public std::runtime_error {
 public:
  explicit ManifestError(std::vector<std::string> problems);
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  std::vector<std::string> problems_;
};

// A file taken from the publisher's disk.
struct SourceFile {
  std::string Source;  // absolute path on this machine
  std::string Name;    // the data file's name in the package (ANSI)
  std::string Where;   // the manifest entry, for messages
};

struct ManifestFile {
  SourceFile File;
  std::string Id;           // optional name by which shortcuts and file types may refer to it
  std::string Destination;  // folder path and name as the manifest spells them, for references
  uint8_t ReplaceMode = 0;
  bool SelfRegister = false;
  std::optional<TDataFileVersion> Version;  // overrides the version resource
};

struct ManifestShortcut {
  std::string Target;  // a file id, destination or unique name
  std::string Name;
  std::string Description;
  std::string Arguments;
  uint8_t IconIndex = 0;
  std::string Where;
};

struct ManifestUrl {
  std::string URL;
  std::string Name;
  std::string Where;
};

struct ManifestFolder {
  std::string Path;  // begins with a folder variable; '\' separates the folders
  std::vector<ManifestFile> Files;
  std::vector<ManifestShortcut> Shortcuts;
  std::vector<ManifestUrl> Urls;
  std::string Where;
};

struct ManifestComponent {
  std::string Name;
  std::string Description;
  bool Optional = false;
  bool Selected = true;
  std::vector<std::string> Depends;  // component names
  std::vector<ManifestFolder> Folders;
  std::string Where;
};

struct ManifestRegistryValue {
  enum Kind { String, DWord, RecordOnly } Kind = String;
  std::string Name;  // empty: the key's default value
  std::string Text;
  uint32_t Number = 0;
  std::string Where;
};

struct ManifestRegistryKey {
  std::string Root;  // HKEY_CURRENT_USER or HKEY_LOCAL_MACHINE
  std::string Key;   // subkeys separated by '\'
  std::vector<ManifestRegistryValue> Values;
  std::string Where;
};

struct ManifestAction {
  std::string Verb;
  std::string Program;  // a file reference; empty: none
  std::string Parameters;
  std::string Where;
};

struct ManifestFileType {
  std::string Extension;
  std::string Description;
  std::string Icon;  // a file reference; empty: none
  uint8_t IconIndex = 0;
  std::vector<ManifestAction> Actions;
  std::string Where;
};

struct ManifestProgram {
  std::string Program;  // a file reference
  std::string Parameters;
  std::string Where;
};

struct Manifest {
  std::string Path;     // of the manifest itself
  std::string BaseDir;  // folder the relative paths start from

  // [product]
  std::string PublisherName, PublisherUrl, ProductName, ProductUrl, ProductVersion, InfoLine;
  int32_t ReleaseDate = 0;  // day number

  // [files]: header files
  std::optional<SourceFile> Icon, Readme, License, SupportLibrary;

  // [folders]
  std::string AppFolder, AppCommonFolder, AppMenuFolder;

  // [background]
  bool BackgroundEnabled = false;
  TBackgroundSettings Background;
  std::optional<SourceFile> BackgroundPicture;
  std::string TopText, BottomText;

  std::vector<ManifestComponent> Components;
  std::vector<ManifestRegistryKey> Registry;
  std::vector<ManifestFileType> FileTypes;

  // [finish]
  bool Restart = false;
  bool OpenProgramMenu = false;
  bool ShowCompletionPage = false;
  bool UninstallerShortcut = false;
  std::optional<ManifestProgram> Run, LogProgram;

  std::optional<SourceFile> Uninstaller;

  // [package]
  std::string Language;        // a shipped table's language; empty: English
  int CodePage = 1252;         // of every text of the package: its language's
  std::string MessagesText;  // ANSI, one message per line; empty: the default English table
  std::string MessagesWhere;
  std::string Output;        // absolute path; empty: beside the manifest, named after it
  std::string Bundle;        // absolute path of the one-file program to write too; empty: none
  int32_t VolumeSize = 0;
  int Level = 9;
  std::optional<uint32_t> FileTime;  // DOS date-time for every file instead of its own
};

// A table of the manifest as the reader names it ("[product]", "[[component.folder]]", or
// "file table" for the form of a file given as a table), with every key it accepts there.
struct ManifestTable {
  const char* Label;
  std::vector<const char*> Keys;
};
// Every table the reader knows; it refuses any other key.
const std::vector<ManifestTable>& ManifestTables();

// Reads and checks the manifest's form (types, unknown keys, texts). Throws ManifestError.
Manifest LoadManifest(const std::string& path);
// The same from text, with relative paths starting at `base_dir`.
Manifest ParseManifest(const std::string& toml_text, const std::string& path, const std::string& base_dir);

// "1440K", "650M", "2G" or a plain number of bytes; nothing when it is none or does not fit 64 bits.
std::optional<int64_t> ParseByteSize(const std::string& text);

}  // namespace vantrell::vpack
