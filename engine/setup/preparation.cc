// The preparation sequence: before the message loop starts, the support library is asked whether
// to go on, the folders are completed, the rest of the installation script is read in package
// order, an earlier installation is read back, the component selection is settled and the
// component tree is filled.
#include "core/folders/folder_variables.h"
#include "core/folders/special_folders.h"
#include "core/install/install_log.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"
#include "engine/files/win32_files.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/install/log_file.h"
#include "engine/setup/maker_values.h"
#include "engine/wizard/form_setup.h"

namespace vantrell {

void TFormSetup::Prepare() {
  if (prepared_) return;
  prepared_ = true;

  // The support library and its first routines (an empty path loads nothing).
  SupportLibrary.Load(HeaderFiles[kLibraryFile].TempPath);

  // Its veto: the message loop ends as soon as it starts; nothing more is read.
  if (!SupportLibrary.AllowInstallation(Handle())) {
    PostMessageA(Handle(), WM_QUIT, 0, 0);
    return;
  }

  if (BackgroundEnabled != 0) ShowBackgroundWindow();

  // The folders: the system's, the library's, then every named folder expanded in list order,
  // so that one may build on a folder listed before it.
  Folders.System = ReadSystemFoldersFromWindows();
  Folders.SystemFoldersText = SupportLibrary.GetSystemFolders();
  AddInstallFolders(Folders.Special, SupportLibrary.GetInstallFolders());
  ExpandSpecialFolderPaths(Folders.Special, Folders.System, Folders.SystemFoldersText);

  // The header files are the first data files, in their fixed order, only those present.
  Extracted = ListExtractedFiles(HeaderFiles);

  // The script sections in package order; a package that contradicts itself stops here,
  // before anything indexes with its numbers.
  PackageScriptSource source(package_);
  Script = ReadSetupScript(source, Extracted.Names.size(), TopLevelFolderExpander());
  CheckScriptIndices(Script);

  ReadPreviousLog();

  // The library's presets, component by component in list order.
  SupportLibrary.LookUpGetComponentSelection();
  if (SupportLibrary.HasGetComponentSelection()) {
    for (TComponentData& c : Script.Components) SupportLibrary.GetComponentSelection(c.Name, c.Optional, c.Selected);
  }

  // What the components page starts from: the dependencies applied, the folders under their
  // final names, the optional components in the tree.
  UpdateRequired();
  RefreshFolderPaths();
  BuildComponentTree(true);
  if (TreeComponents.GetFirstNode() == nullptr) BtnComponents.SetEnabled(false);
  PreparationAccepted = true;
}

void TFormSetup::ReadPreviousLog() {
  Previous.LogPath = RecordedLogPath(Header.ProductName);
  if (Previous.LogPath.empty()) return;
  if (!IsExistingFile(Previous.LogPath)) {
    Previous.LogPath.clear();
    return;
  }

  // A log that exists but cannot be opened is the one error that leaves.
  FileLogLineReader reader(Previous.LogPath);
  PreviousLogTargets targets;
  targets.Folders = &Folders.Special;
  targets.Components = &Script.Components;
  targets.FileTypes = &Script.FileTypes;
  targets.OldFiles = &Previous.OldFiles;
  targets.RegistryLog = &Previous.RegistryLog;
  targets.FileExists = IsExistingFile;
  targets.ShowNotice = [this](const std::string& title, int32_t date) { ShowPreviousNotice(title, date); };
  ReadPreviousLogLines(reader, targets);
}

FolderExpander TFormSetup::TopLevelFolderExpander() const {
  return [this](const std::string& name) {
    ExpandedPath expanded = Folders.Expand(name);
    return FolderExpansion{expanded.Text, expanded.Shared};
  };
}

void TFormSetup::RefreshFolderPaths() { vantrell::RefreshFolderPaths(Script.Components, TopLevelFolderExpander()); }

}  // namespace vantrell
