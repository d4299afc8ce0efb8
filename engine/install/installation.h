#pragma once
// The installation: the plan collected from the selected components, then the phases in their
// fixed order (files, shortcuts, registry, file types, removal of the previous installation's
// leftovers, self-registration), each with its progress row and its log section. Runs to its
// end on the GUI thread; every error is put to the user and decides whether a phase or the
// whole installation ends.

#include <string>
#include <vector>

#include "core/install/install_plan.h"
#include "core/install/progress.h"
#include "core/util/sorted_strings.h"
#include "engine/install/log_file.h"

namespace vantrell {

class TFormSetup;
class SharedDllCounts;

class TInstallation {
 public:
  TInstallation(TFormSetup& form, InstallProgress& progress);

  // The whole procedure; throws EAbortInstallation when the user chose to stop and any other
  // error that ends the installation. The caller shows the end page.
  void Run();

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
  // Every destination and link the plan holds: an early end must not make them look obsolete.
  void KeepPlannedPaths();

  TFormSetup& form_;
  InstallProgress& progress_;
  std::string log_folder_;
  InstallPlan plan_;
  std::vector<std::string> self_register_list_;
  TSortedStrings new_files_;
  TLogFile log_;
  bool ended_early_ = false;
};

}  // namespace vantrell
