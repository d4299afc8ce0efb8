#pragma once
// The installation: the plan collected from the selected components, then the phases in their
// fixed order (files, shortcuts, registry, file types, removal of the previous installation's
// leftovers, self-registration), each with its progress row and its log section. Runs to its
// end on the calling (GUI) thread; every error is put to the user and decides whether a phase or
// the whole installation ends.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/folders/folder_variables.h"
#include "core/install/install_log.h"
#include "core/install/install_plan.h"
#include "core/install/progress.h"
#include "core/package/messages.h"
#include "core/package/package.h"
#include "core/script/header_fields.h"
#include "core/script/setup_script.h"
#include "core/util/sorted_strings.h"
#include "engine/files/path_facts_win32.h"
#include "engine/install/log_digest.h"
#include "engine/install/log_file.h"
#include "engine/install/previous_files.h"
#include "engine/install/shell_link.h"

namespace vantrell {

class SharedDllCounts;

// Puts an error of the installation to the user. Returns when the user chose to go on; throws
// EAbortInstallation otherwise.
class InstallErrorPrompt {
 public:
  virtual ~InstallErrorPrompt() = default;
  virtual void AskContinue(const std::string& error_text) = 0;
};

// What the installation works from. Everything is read only, but for the script (the installed
// paths are stored in its data files, the restart flag in its finishing options) and the
// previous installation (the chosen log path; its registry lines are released at the end).
struct InstallationInputs {
  Package* PackageFile = nullptr;
  const MessageTable* Messages = nullptr;
  const HeaderFields* Header = nullptr;
  const FolderTable* Folders = nullptr;
  SetupScript* Script = nullptr;
  // The header files as data files 0..h-1: their stored names and the copies to install from.
  const ExtractedHeaderFiles* HeaderFiles = nullptr;
  PreviousInstallation* Previous = nullptr;
};

class TInstallation {
 public:
  TInstallation(InstallationInputs inputs, InstallProgress& progress, InstallErrorPrompt& prompt);
  ~TInstallation();

  // The whole procedure; throws EAbortInstallation when the user chose to stop and any other
  // error that ends the installation. The caller shows the end page.
  void Run();
  // An error was put to the user and passed over.
  bool ErrorReported() const { return error_reported_; }

 private:
  void ChooseLogLocation();
  void CollectPlan();
  void WriteLogHead();
  void InstallFilesAndShortcuts();
  void FilePhase(SharedDllCounts& shared);
  void ShortcutPhase();
  void RegistryPhase();
  void FileTypePhase();
  void RemovePreviousFiles();
  void SelfRegister();
  // Every destination of the plan: never deleted as a previous file, whatever became of it.
  void PlanOwnPaths();
  // Decides the fate of the previous installation's files while the installed-files section is
  // still open, and lists there those that stay the product's.
  void CarryPreviousFiles();
  // A line of this installation's own in the installed-files section; `key` is its OwnPathKey.
  void LogInstalledPath(const std::string& path, const std::string& key);
  // The digest of what the log holds so far: always when `now`, else at most every
  // kDigestInterval milliseconds.
  void RecordDigest(bool now);
  void CloseLog();
  // Runs one phase under the one rule for its errors: an error ends the phase, `close` ends what
  // the phase left open (its log section), and the user decides whether the installation goes
  // on. A No given inside the phase ends only the phase. True when the phase ran to its end.
  bool RunPhase(const std::function<void()>& phase, const std::function<void()>& close);
  void AskContinue(const std::string& error_text);
  std::string ProductTitle() const;

  static constexpr uint32_t kDigestInterval = 250;

  InstallationInputs in_;
  InstallProgress& progress_;
  InstallErrorPrompt& prompt_;
  std::string log_folder_;
  InstallPlan plan_;
  std::vector<std::string> self_register_list_;
  FolderCachedPathFacts facts_;
  OwnPaths own_;                       // this run's paths, in the spelling they are compared in
  PathSet listed_before_;              // the previous log's paths, resolved
  std::vector<PreviousFile> previous_files_;
  TLogFile log_;
  DigestedLog log_lines_{log_};        // every line of the log goes through here
  std::optional<LogDigestRecord> digest_record_;
  uint32_t last_record_ = 0;
  TShellLink shell_link_;  // its properties carry over from one shortcut to the next
  bool error_reported_ = false;
};

}  // namespace vantrell
