// The preparation sequence: before the message loop starts, the support library is asked whether
// to go on, the folders are completed, the rest of the installation script is read in package
// order, an earlier installation is read back, the component selection is settled and the
// component tree is filled.
#include "core/folders/folder_variables.h"
#include "core/folders/special_folders.h"
#include "core/install/install_log.h"
#include "core/install/install_plan.h"
#include "core/script/file_types.h"
#include "core/script/folder_items.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"
#include "core/util/exceptions.h"
#include "engine/files/path_facts_win32.h"
#include "engine/files/win32_files.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/install/log_digest.h"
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
    const std::string log_folder = LogFolder(folders);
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

  // Only a log whose digest matches the recorded one is acted on, and only as far as the record
  // reaches: the bytes checked are the bytes read. A link in its place is not the log written.
  std::string trusted_bytes;
  const LogTrust trust = Win32PathFacts().IsReparsePoint(Previous.LogPath)
                             ? LogTrust::Changed
                             : CheckLogDigest(Previous.LogPath, &trusted_bytes).Trust;
  const bool trusted = trust == LogTrust::Matches || trust == LogTrust::Prefix;

  PreviousLogTargets targets;
  targets.Folders = &Folders.Special;
  targets.Components = &Script.Components;
  // Whether a listed file still exists is asked later, and only of the files this installation
  // does not have: they are the only ones it carries or removes.
  targets.ShowNotice = [this](const std::string& title, int32_t date) { ShowPreviousNotice(title, date); };
  // Any other log still names the folders and components, which only prefill what the user sees
  // and confirms; its files, registry lines and prior file-type values go nowhere.
  std::optional<TSortedStrings> ignored_files, ignored_lines;
  std::vector<TFileType> ignored_types;
  targets.FileTypes = trusted ? &Script.FileTypes : &ignored_types;
  targets.OldFiles = trusted ? &Previous.OldFiles : &ignored_files;
  targets.RegistryLog = trusted ? &Previous.RegistryLog : &ignored_lines;
  if (!trusted) {
    // A log that exists but cannot be opened is the one error that leaves.
    FileLogLineReader reader(Previous.LogPath);
    ReadPreviousLogLines(reader, targets);
    return;
  }
  StringLogLineReader reader(trusted_bytes);
  ReadPreviousLogLines(reader, targets);
  try {
    StringLogLineReader again(std::move(trusted_bytes));
    Previous.TrustedFolders = ReadInstallLog(again).Folders;
  } catch (const std::exception&) {
    // A header the reader does not take gives no roots: its files are then touched only through
    // their counts.
  }
}

FolderExpander TFormSetup::TopLevelFolderExpander() const {
  return [this](const std::string& name) {
    ExpandedPath expanded = Folders.Expand(name);
    return FolderExpansion{expanded.Text, expanded.Shared};
  };
}

void TFormSetup::RefreshFolderPaths() { vantrell::RefreshFolderPaths(Script.Components, TopLevelFolderExpander()); }

}  // namespace vantrell
