// The preparation sequence: before the message loop starts, the support library is asked whether
// to go on, the folders are completed, the rest of the installation script is read in package
// order, an earlier installation is read back, the component selection is settled and the
// component tree is filled.
#include "core/folders/folder_variables.h"
#include "core/folders/special_folders.h"
#include "core/install/install_log.h"
#include "core/install/install_plan.h"
#include "core/script/folder_items.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"
#include "core/util/exceptions.h"
#include "engine/files/win32_files.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/install/log_file.h"
#include "engine/script/support_library.h"
#include "engine/setup/maker_values.h"
#include "engine/wizard/form_setup.h"

namespace vantrell {
namespace {

// The file name part of a path.
std::string FileNameOf(const std::string& path) { return path.substr(path.find_last_of("\\/:") + 1); }

// The paths that belong to the installation itself: the uninstaller in the Windows folder, and the
// log, in the folder and under the name the installation will choose.
std::vector<ReservedDestination> InstallationOwnPaths(const FolderTable& folders,
                                                      const PreviousInstallation& previous) {
  std::string log_path = previous.LogPath;
  if (log_path.empty()) {
    std::string log_folder = folders.Expand(kAppFolderKey).Text;
    if (log_folder == kAppFolderKey) log_folder = folders.System.WindowsFolder;
    // A folder without a free log name is the installation's error to report, not the package's.
    try {
      log_path = ChooseLogPath(log_folder, PathExists);
    } catch (const EInOutError&) {
      log_path = JoinFolderPath(log_folder, std::string(kLogFileStem) + kLogFileExtension);
    }
  }
  return {{JoinFolderPath(folders.System.WindowsFolder, kUninstallerFileName), "the uninstaller"},
          {log_path, "the installation log"}};
}

}  // namespace

void TFormSetup::Prepare() {
  if (prepared_) return;
  prepared_ = true;

  // The support library and its first routines (an empty path loads nothing). One that the
  // package names but that does not load would let the installation go on without its veto.
  const HeaderFileCopy& library = HeaderFiles[kLibraryFile];
  const bool named = !Header.LibraryFile.empty() || !library.TempPath.empty();
  if (!SupportLibrary.Load(library.TempPath) && named) {
    const std::string name = !Header.LibraryFile.empty() ? Header.LibraryFile : FileNameOf(library.TempName);
    const std::string reason = !SupportLibrary.LoadError().empty() ? SupportLibrary.LoadError() : "it was not extracted.";
    ShowSupportLibraryError(Handle(), SupportLoadErrorText(name, reason));
    PostMessageA(Handle(), WM_QUIT, 0, 0);
    return;
  }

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
  // Where the items go is known only now, with the folders of an earlier installation.
  CheckDestinations(Script, Extracted.Names, InstallationOwnPaths(Folders, Previous));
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
