#pragma once
// Folder variables: a path may begin with one token such as %PROGRAMFILES% that stands for a
// real folder. The token is looked up in the special-folder list, then among the fixed
// variables of the system folders, then in the support library's SystemFoldersText.

#include <string>

#include "core/folders/special_folders.h"
#include "core/folders/system_folders.h"

namespace vantrell {

struct FixedFolderVariable {
  const char* Token;
  std::string SystemFolders::*Folder;
  bool Shared;
};

// In the order they are compared.
inline constexpr FixedFolderVariable kFixedFolderVariables[] = {
    {"%PROGRAMFILES%", &SystemFolders::ProgramFilesFolder, false},
    {"%COMMONFILES%", &SystemFolders::CommonFilesFolder, true},
    {"%STARTMENU%", &SystemFolders::StartMenuFolder, false},
    {"%PROGRAMSMENU%", &SystemFolders::ProgramsFolder, false},
    {"%DESKTOP%", &SystemFolders::DesktopFolder, false},
    {"%SENDTO%", &SystemFolders::SendToFolder, false},
    {"%STARTUP%", &SystemFolders::StartupFolder, false},
    {"%WINDOWS%", &SystemFolders::WindowsFolder, true},
    {"%SYSTEM%", &SystemFolders::SystemFolder, true},
};

struct ExpandedPath {
  std::string Text;
  bool Shared = false;
};

// Replaces the one variable at the very start of `path` by its folder; the rest follows verbatim
// and the inserted folder is not examined again. An unknown token, a path that does not begin
// with "%" or lacks the closing "%" comes back unchanged with Shared false. Never fails.
// `system_folders_text` is entries of %NAME% [*] path one after another, searched as it stands.
ExpandedPath ExpandFolderVariable(const std::string& path, const SpecialFolders& special,
                                  const SystemFolders& system,
                                  const std::string& system_folders_text);

// Every folder a path's variable can stand for, as the preparation completed them.
struct FolderTable {
  vantrell::SpecialFolders Special;
  SystemFolders System;
  std::string SystemFoldersText;  // the support library's entries

  // ExpandFolderVariable over the three.
  ExpandedPath Expand(const std::string& path) const {
    return ExpandFolderVariable(path, Special, System, SystemFoldersText);
  }
};

// Replaces every item's Path by its expansion, in list order: an item may use one listed before
// it, which is already expanded, while one listed after it is seen raw.
void ExpandSpecialFolderPaths(SpecialFolders& special, const SystemFolders& system,
                              const std::string& system_folders_text);

}  // namespace vantrell
