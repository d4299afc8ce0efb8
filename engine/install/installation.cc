#include "engine/install/installation.h"

#include <windows.h>

#include <exception>

#include "core/files/file_decision.h"
#include "core/install/file_type_phase.h"
#include "core/install/install_log.h"
#include "core/install/registry_phase.h"
#include "core/package/message_ids.h"
#include "core/util/exceptions.h"
#include "engine/files/file_placement.h"
#include "engine/files/restart_files.h"
#include "engine/files/win32_files.h"
#include "engine/install/file_decisions.h"
#include "engine/install/registry_win32.h"
#include "engine/install/shell_link.h"

namespace vantrell {
namespace {

const std::string& InstalledPath(const InstallPlan& plan, size_t data_file) {
  static const std::string none;
  return data_file < plan.InstalledPaths.size() ? plan.InstalledPaths[data_file] : none;
}

}  // namespace

TInstallation::TInstallation(InstallationInputs inputs, InstallProgress& progress, InstallErrorPrompt& prompt)
    : in_(inputs), progress_(progress), prompt_(prompt) {}

// The registry lines are needed only while the installation runs.
TInstallation::~TInstallation() { in_.Previous->RegistryLog.reset(); }

void TInstallation::Run() {
  if (!in_.Previous->RegistryLog) in_.Previous->RegistryLog.emplace();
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

std::string TInstallation::ProductTitle() const { return vantrell::ProductTitle(*in_.Header); }

void TInstallation::AskContinue(const std::string& error_text) {
  error_reported_ = true;
  prompt_.AskContinue(error_text);
}

bool TInstallation::RunPhase(const std::function<void()>& phase, const std::function<void()>& close) {
  std::string error;
  try {
    phase();
    return true;
  } catch (const EAbortInstallation&) {
    close();
    return false;
  } catch (const std::exception& e) {
    error = e.what();
  }
  close();
  AskContinue(error);
  return false;
}

void TInstallation::ChooseLogLocation() {
  log_folder_ = in_.Folders->Expand(kAppFolderKey).Text;
  if (log_folder_ == kAppFolderKey) log_folder_ = in_.Folders->System.WindowsFolder;
  // A folder of that name is taken too: the log could not be created there.
  std::string& log_path = in_.Previous->LogPath;
  if (log_path.empty()) log_path = ChooseLogPath(log_folder_, PathExists);
}

void TInstallation::CollectPlan() {
  const MessageTable& m = *in_.Messages;
  SetupScript& script = *in_.Script;
  TDataFiles& files = script.DataFiles;
  plan_.InstalledPaths.assign(files.Count(), std::string());
  auto name_of = [&](size_t index) { return DataFileName(files, in_.HeaderFiles->Names, index); };
  if (!script.Components.empty()) {
    ProgressRow& row = progress_.AddRow(m.Get(msg::kCollectingRow), static_cast<int64_t>(script.Components.size()));
    CollectComponents(script.Components, name_of, plan_,
                      [&row](size_t k) { row.SetProgress(static_cast<int64_t>(k) + 1); });
  }
  AddUninstaller(plan_, in_.Folders->System.WindowsFolder);
  if (script.Finish.UninstallShortcut != 0) {
    const std::string title = ProductTitle();
    auto shortcut = UninstallerShortcut(in_.Folders->Expand(kUninstallerShortcutPath).Text,
                                        plan_.CopyList.front().DataFile, in_.Previous->LogPath,
                                        m.Format(msg::kUninstallerShortcut, {title}),
                                        m.Format(msg::kUninstallerText, {title}));
    if (shortcut) plan_.ShortcutList.push_back(std::move(*shortcut));
  }
  // What shortcuts, file types and the end of the installation find installed.
  files.InstalledPaths = plan_.InstalledPaths;
}

void TInstallation::WriteLogHead() {
  const MessageTable& m = *in_.Messages;
  const HeaderFields& product = *in_.Header;
  ForceFolders(log_folder_, m);
  log_.Create(in_.Previous->LogPath);
  LogHeader header;
  header.ProductTitle = ProductTitle();
  header.ReleaseDate = product.ReleaseDate;
  header.PublisherName = product.PublisherName;
  header.ProductName = product.ProductName;
  header.ProductVersion = product.ProductVersion;
  for (int i = 0; i < msg::kUninstallerTextCount; ++i) header.UninstallerTexts[i] = m.Get(msg::kUninstallerText + i);
  const TFinishOptions& finish = in_.Script->Finish;
  if (finish.LogProgramIndex != 0)
    header.LogProgramLine = LogProgramLine(InstalledPath(plan_, finish.LogProgramIndex), finish.LogProgramParameters);
  WriteLogHeader(log_, header);
  WriteLogFolders(log_, in_.Folders->Special);
  WriteLogComponents(log_, in_.Script->Components);
}

void TInstallation::InstallFilesAndShortcuts() {
  SharedDllCounts shared;
  auto close = [&] {
    shared.Close();
    log_.WriteLine(kLogEndOfSection);
  };
  const bool completed = RunPhase(
      [&] {
        FilePhase(shared);
        ShortcutPhase();
      },
      close);
  if (completed) close();
  ended_early_ = !completed;
}

void TInstallation::FilePhase(SharedDllCounts& shared) {
  if (plan_.CopyList.empty()) return;
  SetupScript& script = *in_.Script;
  ProgressRow& row = progress_.AddRow("", SelectedBytes(script.Components, script.DataFiles));
  FileSource source;
  source.PackageFile = in_.PackageFile;
  source.Messages = in_.Messages;
  source.PublisherText = PublisherText(*in_.Header);
  source.WininitPath = in_.Folders->System.WininitPath;
  source.DataFiles = &script.DataFiles;
  source.ExtractedTempPaths = &in_.HeaderFiles->TempPaths;
  auto advance = [&row](int64_t bytes) { row.Advance(bytes); };

  for (TCopyData& record : plan_.CopyList) {
    row.SetCaption(in_.Messages->Format(msg::kFileRow, {record.Destination}));
    try {
      const FileOutcome outcome = InstallFile(record, source, advance);
      if (outcome.RestartNeeded) script.Finish.InstallFlags |= kFlagRestart;
      if (outcome.SelfRegister) self_register_list_.push_back(record.Destination);
      shared.Count(record, outcome.ExistedBefore);
    } catch (const EAbortInstallation&) {
      throw;
    } catch (const std::exception& e) {
      // Yes goes on with this file's log line; No ends the phase.
      AskContinue(e.what());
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
      row.SetCaption(in_.Messages->Format(msg::kShortcutRow, {target}));
      CreateShortcut(shell_link_, shortcut, target, *in_.Messages);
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
  TSortedStrings& lines = *in_.Previous->RegistryLog;
  const std::string& product = in_.Header->ProductName;
  const std::string& log_path = in_.Previous->LogPath;
  RunPhase(
      [&] {
        const std::string& script = in_.Script->RegistryScript;
        if (!script.empty()) {
          ProgressRow& row =
              progress_.AddRow(in_.Messages->Get(msg::kRegistryRow), static_cast<int64_t>(script.size()));
          ApplyRegistryScript(
              script, registry, [this](const std::string& text) { return in_.Folders->Expand(text).Text; }, lines,
              [&row](size_t position) { row.SetProgress(static_cast<int64_t>(position)); });
        }
        WriteMakerValue(registry, product, log_path, lines);
        WriteUninstallEntry(registry, product, ProductTitle(), plan_.InstalledPaths.back(), log_path, lines);
        WriteRegistrySection(log_, lines);
      },
      [this] { log_.WriteLine(kLogEndOfSection); });
}

void TInstallation::FileTypePhase() {
  Win32Registry registry;
  const std::vector<TFileType>& types = in_.Script->FileTypes;
  RunPhase(
      [&] {
        ProgressRow* row = nullptr;
        if (!types.empty())
          row = &progress_.AddRow(in_.Messages->Get(msg::kFileTypesRow), static_cast<int64_t>(types.size()));
        RegisterFileTypes(types, plan_.InstalledPaths, registry, log_, [row](size_t done) {
          if (row) row->SetProgress(static_cast<int64_t>(done));
        });
        if (!types.empty()) NotifyAssociationsChanged();
      },
      [this] { log_.WriteLine(kLogEndOfSection); });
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
  if (!in_.Previous->OldFiles) return;
  // An update that stopped half-way still needs the previous copies of what it did not reach.
  if (ended_early_) KeepPlannedPaths();
  TSortedStrings& old_files = *in_.Previous->OldFiles;
  RemoveListed(old_files, new_files_);
  if (old_files.empty()) return;
  ProgressRow& row = progress_.AddRow(in_.Messages->Get(msg::kRemovingRow), static_cast<int64_t>(old_files.size()));
  for (size_t k = 0; k < old_files.size(); ++k) {
    DeleteOrSchedule(old_files[k], in_.Folders->System.WininitPath);
    row.SetProgress(static_cast<int64_t>(k) + 1);
  }
}

void TInstallation::SelfRegister() {
  for (const std::string& path : self_register_list_) RegisterServer(path);
}

}  // namespace vantrell

