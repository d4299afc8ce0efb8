#pragma once
// Carries out a removal plan on the real machine: files through the shared-library counts,
// registry values and the keys they leave empty, file types put back, the product's records,
// the log and empty folders.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/uninstall/removal_plan.h"
#include "engine/files/path_facts_win32.h"

namespace vantrell {

struct RemovalOutcome {
  size_t Removed = 0;                   // files, values and file types removed or put back
  std::vector<std::string> NotRemoved;  // files, values, keys and folders that are still there
  std::vector<std::string> Left;        // what was left on purpose, each with why
  std::vector<std::string> AtRestart;   // files in use, deleted at the next start of Windows
};

// The number of steps ExecuteRemoval reports through `step`.
size_t RemovalSteps(const RemovalPlan& plan);

// Runs every step of `plan` in order; `step` is called after each. Reports nothing itself.
RemovalOutcome ExecuteRemoval(const RemovalPlan& plan, const std::string& wininit_path,
                              const std::function<void()>& step);

// The path rule's answers and the targets of shell links (IShellLinkA, read without resolving
// the link; COM must be initialised).
class Win32RemovalFacts : public RemovalFacts {
 public:
  std::string FullLongPath(const std::string& path) const override { return paths_.FullLongPath(path); }
  bool IsReparsePoint(const std::string& path) const override { return paths_.IsReparsePoint(path); }
  std::optional<ShellLinkTarget> LinkTarget(const std::string& path) const override;

 private:
  Win32PathFacts paths_;
};

// `path` is a link or another name of a file elsewhere: a reparse point, or a file whose final
// path (as the system names the file it opened) is another. Wine shows a link to a file as a
// plain file, and deleting it there deletes its target.
bool IsLinkOrAlias(const std::string& path);

// What the uninstaller knows of this machine: its kept folders and the installed uninstaller.
RemovalSetting MachineRemovalSetting(const std::string& log_path);

}  // namespace vantrell
