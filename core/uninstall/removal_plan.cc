#include "core/uninstall/removal_plan.h"

#include <algorithm>
#include <cctype>

#include "core/files/file_names.h"
#include "core/folders/dir_paths.h"
#include "core/util/ansi_case.h"

namespace vantrell {
namespace {

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('\\');
  return slash == std::string::npos || slash < 3 ? "" : path.substr(0, slash);
}

bool IsDriveRoot(const std::string& path) { return path.size() <= 3; }

bool EndsWithText(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && AnsiSameText(text.substr(text.size() - end.size()), end);
}

bool IsShortcutFile(const std::string& path) { return EndsWithText(path, ".lnk") || EndsWithText(path, ".url"); }

size_t Depth(const std::string& path) { return std::count(path.begin(), path.end(), '\\'); }

class Planner {
 public:
  Planner(const InstallLogContents& log, const RemovalSetting& setting) : log_(log), setting_(setting) {
    for (const std::string& folder : setting.KeptFolders) kept_.push_back(RemoveTrailingBackslashes(folder));
    for (const RecordedFolder& folder : log.Folders) AddTrustedFolder(folder.PathLine);
  }

  RemovalPlan Plan() {
    plan_.LogPath = setting_.LogPath;
    for (const std::string& path : log_.InstalledFiles) AddFile(path);
    for (const std::string& line : log_.RegistryLines) AddRegistryLine(line);
    AddEntryAndPointer();
    for (const LoggedFileType& type : log_.FileTypes) {
      if (IsPlainExtension(type.Extension)) plan_.FileTypes.push_back(type);
      else plan_.Refused.push_back(type.Extension);
    }
    SortDeepestFirst(plan_.Folders);
    std::stable_sort(plan_.Keys.begin(), plan_.Keys.end(),
                     [](const PlannedKey& a, const PlannedKey& b) { return Depth(a.Key) > Depth(b.Key); });
    return std::move(plan_);
  }

 private:
  // A recorded folder earns trust only when it is a plain path that is not a system folder, not
  // above one and not a drive's root: "C:\" or "C:\Windows" in a log must not open the machine.
  void AddTrustedFolder(const std::string& path_line) {
    std::string path = RemoveTrailingBackslashes(path_line.substr(path_line.rfind('*', 0) == 0 ? 1 : 0));
    if (!IsPlainLocalPath(path) || IsDriveRoot(path)) return;
    for (const std::string& kept : kept_)
      if (IsWithinFolder(kept, path)) return;
    trusted_.push_back(path);
  }

  bool IsKeptFolder(const std::string& folder) const {
    return IsDriveRoot(folder) ||
           std::any_of(kept_.begin(), kept_.end(), [&](const std::string& kept) { return AnsiSameText(kept, folder); });
  }

  // The trusted folder that holds `path`, the deepest when several do.
  std::optional<std::string> TrustedFolderOf(const std::string& path) const {
    std::optional<std::string> found;
    for (const std::string& folder : trusted_)
      if (IsWithinFolder(path, folder) && (!found || folder.size() > found->size())) found = folder;
    return found;
  }

  void AddFile(const std::string& path) {
    if (!IsPlainLocalPath(path) || AnsiSameText(path, setting_.LogPath)) {
      if (!AnsiSameText(path, setting_.LogPath)) plan_.Refused.push_back(path);
      return;
    }
    const std::optional<std::string> trusted = TrustedFolderOf(path);
    const bool shortcut = IsShortcutFile(path) &&
                          std::any_of(setting_.ShortcutFolders.begin(), setting_.ShortcutFolders.end(),
                                      [&](const std::string& folder) { return IsWithinFolder(path, folder); });
    plan_.Files.push_back({path, trusted || shortcut ? FileRemoval::Direct : FileRemoval::CountOnly});
    // Folders emptied by the removal go too, up to the recorded folder that held the file.
    if (!trusted) return;
    for (std::string folder = ParentFolder(path); !folder.empty() && IsWithinFolder(folder, *trusted);
         folder = ParentFolder(folder)) {
      if (IsKeptFolder(folder)) break;
      AddFolder(folder);
    }
  }

  void AddFolder(const std::string& folder) {
    for (const std::string& known : plan_.Folders)
      if (AnsiSameText(known, folder)) return;
    plan_.Folders.push_back(folder);
  }

  static void SortDeepestFirst(std::vector<std::string>& folders) {
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::string& a, const std::string& b) { return Depth(a) > Depth(b); });
  }

  static bool IsPlainKey(const std::string& key) {
    if (key.empty() || key.front() == '\\' || key.back() == '\\' || key.find("\\\\") != std::string::npos)
      return false;
    return std::none_of(key.begin(), key.end(), [](unsigned char c) { return c < 0x20; });
  }

  void AddRegistryLine(const std::string& line) {
    const size_t tab = line.find('\t');
    const size_t slash = line.find('\\');
    std::optional<RegistryHive> hive;
    std::string key, name;
    if (tab != std::string::npos && slash != std::string::npos && slash < tab) {
      hive = RegistryRootFromName(line.substr(0, slash));
      key = line.substr(slash + 1, tab - slash - 1);
      name = line.substr(tab + 1);
    }
    // The counts are the files' business; values directly in a kept key are not a product's.
    // The entry's own values and the pointer come last, guarded (AddEntryAndPointer).
    const bool machine = hive == RegistryHive::LocalMachine;
    const bool entry = machine && AnsiSameText(key, EntryKey());
    if ((entry && (AnsiSameText(name, "DisplayName") || AnsiSameText(name, "UninstallString"))) ||
        (machine && AnsiSameText(key, kMakerKey) && AnsiSameText(name, log_.Header.ProductName)))
      return;
    // The counts are the files' business; other products' entries and the maker's own values
    // are not this product's.
    if (!hive || !IsPlainKey(key) || IsKeptRegistryKey(key) || IsWithinKey(key, kSharedDllsKey) ||
        (IsWithinKey(key, kUninstallListKey) && !entry) || AnsiSameText(key, kMakerKey)) {
      plan_.Refused.push_back(line);
      return;
    }
    AddValue({*hive, key, name, std::nullopt});
  }

  static bool IsWithinKey(const std::string& key, const std::string& parent) { return IsWithinFolder(key, parent); }

  std::string EntryKey() const { return std::string(kUninstallListKey) + "\\" + log_.Header.ProductName; }

  // The entry and the pointer are named by the product, whatever the registry section holds
  // (it is empty after a failed registry phase); each goes only while it still names this log.
  void AddEntryAndPointer() {
    const std::string& product = log_.Header.ProductName;
    if (product.empty() || product.find('\\') != std::string::npos || !IsPlainKey(product)) return;
    const PlannedValue::Guard entry{"UninstallString", "\"" + setting_.LogPath + "\""};
    AddValue({RegistryHive::LocalMachine, EntryKey(), "DisplayName", entry});
    AddValue({RegistryHive::LocalMachine, EntryKey(), "UninstallString", entry});
    AddValue({RegistryHive::LocalMachine, kMakerKey, product, PlannedValue::Guard{product, setting_.LogPath}});
  }

  void AddValue(PlannedValue value) {
    for (const PlannedValue& known : plan_.Values)
      if (known.Hive == value.Hive && AnsiSameText(known.Key, value.Key) && AnsiSameText(known.Name, value.Name))
        return;
    for (std::string key = value.Key; !key.empty() && !IsKeptRegistryKey(key); key = ParentKey(key)) AddKey(value.Hive, key);
    plan_.Values.push_back(std::move(value));
  }

  static std::string ParentKey(const std::string& key) {
    const size_t slash = key.find_last_of('\\');
    return slash == std::string::npos ? "" : key.substr(0, slash);
  }

  void AddKey(RegistryHive hive, const std::string& key) {
    for (const PlannedKey& known : plan_.Keys)
      if (known.Hive == hive && AnsiSameText(known.Key, key)) return;
    plan_.Keys.push_back({hive, key});
  }

  const InstallLogContents& log_;
  const RemovalSetting& setting_;
  std::vector<std::string> kept_;
  std::vector<std::string> trusted_;
  RemovalPlan plan_;
};

}  // namespace

bool IsKeptRegistryKey(const std::string& key) {
  for (const char* kept : {"Software", "Software\\Microsoft", "Software\\Microsoft\\Windows",
                           "Software\\Microsoft\\Windows\\CurrentVersion", kUninstallListKey, kSharedDllsKey,
                           "Software\\Classes"})
    if (AnsiSameText(key, kept)) return true;
  return key.empty();
}

bool IsPlainExtension(const std::string& extension) {
  return extension.size() >= 2 && extension.size() <= 255 && extension[0] == '.' &&
         extension.find('\\') == std::string::npos &&
         std::none_of(extension.begin(), extension.end(), [](unsigned char c) { return c < 0x20; });
}

RemovalPlan PlanRemoval(const InstallLogContents& log, const RemovalSetting& setting) {
  return Planner(log, setting).Plan();
}

std::optional<std::string> RestoredFileTypeValue(const std::optional<std::string>& current, const std::string& set,
                                                 const std::string& prior) {
  if (set == prior || current != set) return std::nullopt;
  return prior;
}

std::vector<std::string> DescribePlan(const RemovalPlan& plan) {
  std::vector<std::string> lines;
  for (const PlannedFile& file : plan.Files)
    lines.push_back((file.How == FileRemoval::Direct ? "file " : "counted ") + file.Path);
  for (const PlannedValue& value : plan.Values)
    lines.push_back("value " + std::string(RegistryRootName(value.Hive)) + "\\" + value.Key + "\t" + value.Name +
                    (value.OnlyIf ? " (while " + value.OnlyIf->Name + " holds " + value.OnlyIf->Text + ")" : ""));
  for (const PlannedKey& key : plan.Keys) lines.push_back("key " + std::string(RegistryRootName(key.Hive)) + "\\" + key.Key);
  for (const LoggedFileType& type : plan.FileTypes) lines.push_back("type " + type.Extension);
  if (!plan.LogPath.empty()) lines.push_back("log " + plan.LogPath);
  for (const std::string& folder : plan.Folders) lines.push_back("folder " + folder);
  for (const std::string& refused : plan.Refused) lines.push_back("refused " + refused);
  return lines;
}

}  // namespace vantrell
