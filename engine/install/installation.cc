#include "engine/install/installation.h"

#include <windows.h>

#include <exception>

#include "core/files/file_decision.h"
#include "core/install/file_type_phase.h"
#include "core/install/install_log.h"
#include "core/install/registry_phase.h"
#include "core/util/exceptions.h"
#include "engine/files/file_placement.h"
#include "engine/files/restart_files.h"
#include "engine/files/win32_files.h"
#include "engine/install/file_decisions.h"
#include "engine/install/registry_win32.h"
#include "engine/install/shell_link.h"
#include "engine/setup/form_setup.h"
#include "engine/wizard/progress_rows.h"

namespace vantrell {
namespace {

const std::string& InstalledPath(const InstallPlan& plan, size_t data_file) {
  static const std::string none;
  return data_file < plan.InstalledPaths.size() ? plan.InstalledPaths[data_file] : none;
}

}  // namespace

TInstallation::TInstallation(TFormSetup& form, InstallProgress& progress) : form_(form), progress_(progress) {}

void TInstallation::Run() {
  if (!form_.RegistryLog) form_.RegistryLog.emplace();
  form_.ProgressTop = form_.LabelIdentity.Top();
  ChooseLogLocation();
  CollectPlan();
  WriteLogHead();
  InstallFilesAndShortcuts();
  RegistryPhase();
  FileTypePhase();
  RemovePreviousFiles();
  SelfRegister();
  log_.Close();
}

void TInstallation::ChooseLogLocation() {
  log_folder_ = form_.ExpandFolderVariable(kAppFolderKey).Text;
  if (log_folder_ == kAppFolderKey) log_folder_ = form_.Folders.WindowsFolder;
  // A folder of that name is taken too: the log could not be created there.
  if (form_.LogPath.empty()) form_.LogPath = ChooseLogPath(log_folder_, PathExists);
}

void TInstallation::CollectPlan() {
  TDataFiles& files = form_.DataFiles;
  plan_.InstalledPaths.assign(files.Count(), std::string());
  auto name_of = [&](size_t index) { return DataFileName(files, form_.ExtractedFiles, index); };
  if (!form_.Components.empty()) {
    ProgressRow& row = progress_.AddRow(form_.Messages.Get(39), static_cast<int64_t>(form_.Components.size()));
    CollectComponents(form_.Components, name_of, plan_,
                      [&row](size_t k) { row.SetProgress(static_cast<int64_t>(k) + 1); });
  }
  AddUninstaller(plan_, form_.Folders.WindowsFolder);
  if (form_.FinishOptions.UninstallShortcut != 0) {
    auto shortcut = UninstallerShortcut(
        form_.ExpandFolderVariable(kUninstallerShortcutPath).Text, plan_.CopyList.front().DataFile, form_.LogPath,
        form_.Messages.Format(65, {form_.ProductTitle}), form_.Messages.Format(59, {form_.ProductTitle}));
    if (shortcut) plan_.ShortcutList.push_back(std::move(*shortcut));
  }
  // What shortcuts, file types and the end of the installation find installed.
  files.InstalledPaths = plan_.InstalledPaths;
}

void TInstallation::WriteLogHead() {
  ForceFolders(log_folder_, form_.Messages);
  log_.Create(form_.LogPath);
  LogHeader header;
  header.ProductTitle = form_.ProductTitle;
  header.ReleaseDate = form_.ReleaseDate;
  header.PublisherName = form_.PublisherName;
  header.ProductName = form_.ProductName;
  header.ProductVersion = form_.ProductVersion;
  for (int i = 0; i < 6; ++i) header.UninstallerTexts[i] = form_.Messages.Get(59 + i);
  const TFinishOptions& finish = form_.FinishOptions;
  if (finish.LogProgramIndex != 0)
    header.LogProgramLine = LogProgramLine(InstalledPath(plan_, finish.LogProgramIndex), finish.LogProgramParameters);
  WriteLogHeader(log_, header);
  WriteLogFolders(log_, form_.SpecialFolders);
  WriteLogComponents(log_, form_.Components);
}

void TInstallation::InstallFilesAndShortcuts() {
  SharedDllCounts shared;
  std::string error;
  bool aborted = false;
  try {
    FilePhase(shared);
    ShortcutPhase();
  } catch (const EAbortInstallation&) {
    ended_early_ = aborted = true;
  } catch (const std::exception& e) {
    ended_early_ = true;
    error = e.what();
  }
  shared.Close();
  log_.WriteLine(kLogEndOfSection);
  if (ended_early_ && !aborted) form_.AskContinue(error);
}

void TInstallation::FilePhase(SharedDllCounts& shared) {
  if (plan_.CopyList.empty()) return;
  ProgressRow& row = progress_.AddRow("", SelectedBytes(form_.Components, form_.DataFiles));
  FileSource source;
  source.PackageFile = &form_.PackageFile();
  source.Messages = &form_.Messages;
  source.PublisherText = form_.PublisherText;
  source.WininitPath = form_.Folders.WininitPath;
  source.DataFiles = &form_.DataFiles;
  source.ExtractedTempPaths = &form_.ExtractedTempPaths;
  auto advance = [&row](int64_t bytes) { row.Advance(bytes); };

  for (TCopyData& record : plan_.CopyList) {
    row.SetCaption(form_.Messages.Format(40, {record.Destination}));
    try {
      const FileOutcome outcome = InstallFile(record, source, advance);
      if (outcome.RestartNeeded) form_.FinishOptions.InstallFlags |= kFlagRestart;
      if (outcome.SelfRegister) self_register_list_.push_back(record.Destination);
      shared.Count(record);
    } catch (const EAbortInstallation&) {
      throw;
    } catch (const std::exception& e) {
      // Yes goes on with this file's log line; No ends the phase.
      form_.AskContinue(e.what());
    }
    new_files_.Add(record.Destination);
    if (const std::string index = HelpIndexPath(record.Destination); !index.empty()) new_files_.Add(index);
    log_.WriteLine(record.Destination);
  }
}

void TInstallation::ShortcutPhase() {
  const size_t links = plan_.ShortcutList.size();
  if (links == 0 && plan_.URLList.empty()) return;
  ProgressRow& row = progress_.AddRow("", static_cast<int64_t>(links + plan_.URLList.size()));
  for (size_t k = 0; k < links; ++k) {
    TShortcutData& shortcut = plan_.ShortcutList[k];
    const std::string& target = InstalledPath(plan_, shortcut.Target);
    if (!target.empty()) {
      row.SetCaption(form_.Messages.Format(41, {target}));
      CreateShortcut(form_.ShellLink, shortcut, target, form_.Messages);
      new_files_.Add(shortcut.Path);
      log_.WriteLine(shortcut.Path);
    }
    row.SetProgress(static_cast<int64_t>(k) + 1);
  }
  for (size_t k = 0; k < plan_.URLList.size(); ++k) {
    const TURLData& url = plan_.URLList[k];
    if (WriteInternetShortcut(url)) {
      new_files_.Add(url.Path);
      log_.WriteLine(url.Path);
    }
    row.SetProgress(static_cast<int64_t>(links + k) + 1);
  }
}

void TInstallation::RegistryPhase() {
  Win32Registry registry;
  TSortedStrings& lines = *form_.RegistryLog;
  try {
    const std::string& script = form_.RegistryScript;
    if (!script.empty()) {
      ProgressRow& row = progress_.AddRow(form_.Messages.Get(42), static_cast<int64_t>(script.size()));
      ApplyRegistryScript(
          script, registry, [this](const std::string& text) { return form_.ExpandFolderVariable(text).Text; }, lines,
          [&row](size_t position) { row.SetProgress(static_cast<int64_t>(position)); });
    }
    WriteMakerValue(registry, form_.ProductName, form_.LogPath, lines);
    WriteUninstallEntry(registry, form_.ProductName, form_.ProductTitle, plan_.InstalledPaths.back(), form_.LogPath,
                        lines);
    WriteRegistrySection(log_, lines);
  } catch (const EAbortInstallation&) {
    throw;
  } catch (const std::exception& e) {
    log_.WriteLine(kLogEndOfSection);
    form_.AskContinue(e.what());
  }
}

void TInstallation::FileTypePhase() {
  Win32Registry registry;
  try {
    ProgressRow* row = nullptr;
    if (!form_.FileTypes.empty())
      row = &progress_.AddRow(form_.Messages.Get(43), static_cast<int64_t>(form_.FileTypes.size()));
    RegisterFileTypes(form_.FileTypes, plan_.InstalledPaths, registry, log_, [row](size_t done) {
      if (row) row->SetProgress(static_cast<int64_t>(done));
    });
    if (!form_.FileTypes.empty()) NotifyAssociationsChanged();
  } catch (const EAbortInstallation&) {
    throw;
  } catch (const std::exception& e) {
    log_.WriteLine(kLogEndOfSection);
    form_.AskContinue(e.what());
  }
}

void TInstallation::KeepPlannedPaths() {
  for (const TCopyData& record : plan_.CopyList) {
    new_files_.Add(record.Destination);
    if (const std::string index = HelpIndexPath(record.Destination); !index.empty()) new_files_.Add(index);
  }
  for (const TShortcutData& shortcut : plan_.ShortcutList) new_files_.Add(ShortcutFilePath(shortcut));
  for (const TURLData& url : plan_.URLList) new_files_.Add(url.Path);
}

void TInstallation::RemovePreviousFiles() {
  if (!form_.OldFiles) return;
  // An update that stopped half-way still needs the previous copies of what it did not reach.
  if (ended_early_) KeepPlannedPaths();
  TSortedStrings& old_files = *form_.OldFiles;
  RemoveListed(old_files, new_files_);
  if (old_files.empty()) return;
  ProgressRow& row = progress_.AddRow(form_.Messages.Get(44), static_cast<int64_t>(old_files.size()));
  for (size_t k = 0; k < old_files.size(); ++k) {
    DeleteOrSchedule(old_files[k], form_.Folders.WininitPath);
    row.SetProgress(static_cast<int64_t>(k) + 1);
  }
}

void TInstallation::SelfRegister() {
  for (const std::string& path : self_register_list_) RegisterServer(path);
}

}  // namespace vantrell

// -- The main window's side: the prompt, the outer handler and the end page.

namespace vantrell {

void TFormSetup::AskContinue(const std::string& error_text) {
  ErrorReported = true;
  // The error text goes in as it is: a "%" in a path must not be read as a directive.
  const std::string text = Messages.Format(66, {ProductTitle}) + "\r\r" + error_text + "\r\r" +
                           Messages.Format(67, {ProductTitle});
  if (MessageBoxA(Handle(), text.c_str(), Caption().c_str(), MB_YESNO | MB_ICONERROR) == IDNO)
    throw EAbortInstallation();
}

void TFormSetup::RunInstallation() {
  bool completed = false;
  try {
    TProgressRows rows(*this);  // removed however the installation ends
    struct ReleaseRegistryLog {
      TFormSetup& form;
      ~ReleaseRegistryLog() { form.RegistryLog.reset(); }
    } release{*this};
    TInstallation(*this, rows).Run();
    completed = true;
  } catch (const EAbortInstallation&) {
  } catch (const std::exception& e) {
    std::string text;
    try {
      text = Messages.Format(66, {ProductTitle}) + "\r\r" + e.what();
    } catch (const std::exception&) {
      text = e.what();
    }
    MessageBoxA(Handle(), text.c_str(), Caption().c_str(), MB_OK | MB_ICONERROR);
  }
  if (completed)
    FinishInstallation();
  else
    ShowInstallationAborted();
}

}  // namespace vantrell
