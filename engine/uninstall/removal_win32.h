#pragma once
// Carries out a removal plan on the real machine: files through the shared-library counts,
// registry values and the keys they leave empty, file types put back, empty folders, the log.

#include <functional>
#include <string>
#include <vector>

#include "core/uninstall/removal_plan.h"

namespace vantrell {

struct RemovalOutcome {
  std::vector<std::string> NotRemoved;  // files, values, keys and folders that are still there
  std::vector<std::string> AtRestart;   // files in use, deleted at the next start of Windows
};

// The number of steps ExecuteRemoval reports through `step`.
size_t RemovalSteps(const RemovalPlan& plan);

// Runs every step of `plan` in order; `step` is called after each. Reports nothing itself.
RemovalOutcome ExecuteRemoval(const RemovalPlan& plan, const std::string& wininit_path,
                              const std::function<void()>& step);

// What the uninstaller knows of this machine: the system's and the user's shell folders.
RemovalSetting MachineRemovalSetting(const std::string& log_path);

}  // namespace vantrell
