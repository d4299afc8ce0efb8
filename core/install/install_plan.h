#pragma once
// What an installation will do, collected from the selected components' folder trees before
// anything touches the disk: the files to place in the order they are placed, the shortcuts and
// internet shortcuts, and per data file the destination it is given.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/script/components.h"
#include "core/script/data_files.h"
#include "core/script/folder_items.h"

namespace vantrell {

struct InstallPlan {
  // Ascending by DataFile, records of one data file in the order found; the uninstaller first.
  std::vector<TCopyData> CopyList;
  std::vector<TShortcutData> ShortcutList;
  std::vector<TURLData> URLList;
  // Per data file the Destination of the last record made for it; empty: not installed.
  std::vector<std::string> InstalledPaths;
};

// The name data file `index` is installed under.
using DataFileNamer = std::function<std::string(size_t index)>;

// Adds the items of `folder` and of every folder below it (children first) to `plan`; `path` is
// the folder's own path (empty for a component's root folder, whose children are listed under
// their expanded paths). Throws EPackageDamaged when an item names no data file.
void CollectFolderItems(const TComponentFolder& folder, const std::string& path,
                        const DataFileNamer& name_of, InstallPlan& plan);

// The items of every selected or required component, in component order; `collected(k)` after
// component k, chosen or not.
void CollectComponents(const std::vector<TComponentData>& components, const DataFileNamer& name_of,
                       InstallPlan& plan, const std::function<void(size_t)>& collected = nullptr);

// The uninstaller's own file name in the Windows folder, and its shortcut's.
inline constexpr const char* kUninstallerFileName = "UnPentaro.exe";
inline constexpr const char* kUninstallerShortcutPath = "%APPMENU%\\UnPentaro.lnk";

// The uninstaller (the last data file) as the first file placed: shared, replaced only when
// older, installed as `windows_folder` + "\UnPentaro.exe".
void AddUninstaller(InstallPlan& plan, const std::string& windows_folder);

// The uninstaller's shortcut at `expanded_path` (the expansion of kUninstallerShortcutPath),
// starting it with the quoted log path; none when the path still begins with "%" (no program
// menu folder is known).
std::optional<TShortcutData> UninstallerShortcut(const std::string& expanded_path, uint16_t uninstaller,
                                                 const std::string& log_path, const std::string& name,
                                                 const std::string& description);

// The link file a shortcut is saved as: its folder + Name + ".lnk" when Name is set, else Path.
std::string ShortcutFilePath(const TShortcutData& shortcut);

// The sizes of the data files of every file item of the selected or required components (a data
// file placed twice counts twice). 64 bits: a package may hold more than 2 GiB.
int64_t SelectedBytes(const std::vector<TComponentData>& components, const TDataFiles& files);

}  // namespace vantrell
