#include "engine/uninstall/removal_win32.h"

#include <windows.h>

#include <optional>

#include "core/folders/dir_paths.h"
#include "core/util/ansi_case.h"
#include "engine/files/restart_files.h"
#include "engine/files/win32_files.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/install/registry_win32.h"

namespace vantrell {
namespace {

// An open key and the questions the removal asks of it; empty when it did not open.
class Key {
 public:
  Key(HKEY root, const std::string& path, REGSAM access = KEY_ALL_ACCESS)
      : key_(OpenRegistryKey(root, path, access)) {}
  explicit operator bool() const { return static_cast<bool>(key_); }
  HKEY Handle() const { return key_.get(); }

  std::optional<std::string> String(const std::string& name) const {
    char text[1024];
    DWORD size = sizeof text - 1, type = 0;
    if (RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return std::nullopt;
    text[size] = 0;
    return std::string(text);
  }
  std::optional<DWORD> DWord(const std::string& name) const {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
      return std::nullopt;
    return value;
  }
  bool IsEmpty() const {
    DWORD subkeys = 1, values = 1;
    return RegQueryInfoKeyA(key_.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                            nullptr, nullptr) == ERROR_SUCCESS &&
           subkeys == 0 && values == 0;
  }

 private:
  OwnedKey key_;
};

bool Holds(const std::string& text, const std::string& part) {
  return AnsiUpperCase(text).find(AnsiUpperCase(part)) != std::string::npos;
}

// Deletes a key that holds nothing; true when it is gone.
bool DeleteIfEmpty(HKEY root, const std::string& path) {
  {
    Key key(root, path, KEY_READ);
    if (!key) return true;
    if (!key.IsEmpty()) return false;
  }
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

class Remover {
 public:
  Remover(const RemovalPlan& plan, const std::string& wininit, const std::function<void()>& step)
      : plan_(plan), wininit_(wininit), step_(step), counts_(HKEY_LOCAL_MACHINE, kSharedDllsKey) {}

  RemovalOutcome Run() {
    for (const PlannedFile& file : plan_.Files) RemoveFile(file), Step();
    for (const PlannedValue& value : plan_.Values) RemoveValue(value), Step();
    for (const PlannedKey& key : plan_.Keys) DeleteIfEmpty(RootKey(key.Hive), key.Key), Step();
    for (const LoggedFileType& type : plan_.FileTypes) RestoreFileType(type), Step();
    if (!plan_.FileTypes.empty()) NotifyAssociationsChanged();
    // The log usually lies in the application folder: it goes before the folders.
    if (!plan_.LogPath.empty()) DeleteNowOrLater(plan_.LogPath), Step();
    for (const std::string& folder : plan_.Folders) RemoveFolder(folder), Step();
    return std::move(outcome_);
  }

 private:
  void Step() {
    if (step_) step_();
  }

  // A counted file loses one count and goes at zero; an uncounted one goes only when the plan
  // lets it. A missing file still gives up its count.
  void RemoveFile(const PlannedFile& file) {
    if (counts_) {
      if (std::optional<DWORD> count = counts_.DWord(file.Path)) {
        if (*count > 1) {
          RegSetValueExA(counts_.Handle(), file.Path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&--*count),
                         sizeof(DWORD));
          return;
        }
        RegDeleteValueA(counts_.Handle(), file.Path.c_str());
        DeleteNowOrLater(file.Path);
        return;
      }
    }
    if (file.How == FileRemoval::Direct) DeleteNowOrLater(file.Path);
  }

  void DeleteNowOrLater(const std::string& path) {
    if (!IsExistingFile(path) || DeleteFileA(path.c_str())) return;
    DeleteOrSchedule(path, wininit_);
    if (IsExistingFile(path)) outcome_.AtRestart.push_back(path);
  }

  void RemoveValue(const PlannedValue& value) {
    Key key(RootKey(value.Hive), value.Key);
    if (!key) return;
    if (value.OnlyIf) {
      const std::optional<std::string> guard = key.String(value.OnlyIf->Name);
      if (!guard || !Holds(*guard, value.OnlyIf->Text)) return;
    }
    const LONG result = RegDeleteValueA(key.Handle(), value.Name.c_str());
    if (result != ERROR_SUCCESS && result != ERROR_FILE_NOT_FOUND)
      outcome_.NotRemoved.push_back(std::string(RegistryRootName(value.Hive)) + "\\" + value.Key + " (" + value.Name + ")");
  }

  // One value of a file type back to what it was, when it still is what the installation set.
  static void Restore(HKEY root, const std::string& path, const std::string& set, const std::string& prior) {
    Key key(root, path);
    if (!key) return;
    const std::optional<std::string> restored = RestoredFileTypeValue(key.String(""), set, prior);
    if (!restored) return;
    if (restored->empty()) RegDeleteValueA(key.Handle(), "");
    else RegSetValueExA(key.Handle(), "", 0, REG_SZ, reinterpret_cast<const BYTE*>(restored->c_str()),
                        static_cast<DWORD>(restored->size() + 1));
  }

  void RestoreFileType(const LoggedFileType& type) {
    std::string class_name;
    {
      Key extension(HKEY_CLASSES_ROOT, type.Extension, KEY_READ);
      if (!extension) return;
      class_name = extension.String("").value_or("");
    }
    if (class_name.empty() || class_name.find('\\') != std::string::npos) return;
    Restore(HKEY_CLASSES_ROOT, class_name, type.Description, type.PriorDescription);
    Restore(HKEY_CLASSES_ROOT, class_name + "\\DefaultIcon", type.Icon, type.PriorIcon);
    DeleteIfEmpty(HKEY_CLASSES_ROOT, class_name + "\\DefaultIcon");
    for (const LoggedVerb& verb : type.Verbs) {
      if (verb.Verb.empty() || verb.Verb.find('\\') != std::string::npos) continue;
      const std::string verb_key = class_name + "\\shell\\" + verb.Verb;
      Restore(HKEY_CLASSES_ROOT, verb_key + "\\command", verb.Command, verb.PriorCommand);
      if (DeleteIfEmpty(HKEY_CLASSES_ROOT, verb_key + "\\command")) DeleteIfEmpty(HKEY_CLASSES_ROOT, verb_key);
    }
    DeleteIfEmpty(HKEY_CLASSES_ROOT, class_name + "\\shell");
    // A class left with nothing was the installation's: it goes, and so does an extension that
    // named only it.
    if (!DeleteIfEmpty(HKEY_CLASSES_ROOT, class_name)) return;
    bool only_the_class = false;
    {
      Key extension(HKEY_CLASSES_ROOT, type.Extension);
      if (!extension) return;
      DWORD subkeys = 1, values = 1;
      only_the_class = RegQueryInfoKeyA(extension.Handle(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                        &values, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS &&
                       subkeys == 0 && values == 1 && extension.String("") == class_name;
    }
    if (only_the_class) RegDeleteKeyA(HKEY_CLASSES_ROOT, type.Extension.c_str());
  }

  void RemoveFolder(const std::string& folder) {
    if (!IsDirectory(folder) || RemoveDirectoryA(folder.c_str())) return;
    outcome_.NotRemoved.push_back(folder);
  }

  const RemovalPlan& plan_;
  const std::string& wininit_;
  const std::function<void()>& step_;
  Key counts_;
  RemovalOutcome outcome_;
};

}  // namespace

size_t RemovalSteps(const RemovalPlan& plan) {
  return plan.Files.size() + plan.Values.size() + plan.Keys.size() + plan.FileTypes.size() + plan.Folders.size() + 1;
}

RemovalOutcome ExecuteRemoval(const RemovalPlan& plan, const std::string& wininit_path,
                              const std::function<void()>& step) {
  return Remover(plan, wininit_path, step).Run();
}

RemovalSetting MachineRemovalSetting(const std::string& log_path) {
  const SystemFolders f = ReadSystemFoldersFromWindows();
  RemovalSetting setting;
  setting.LogPath = log_path;
  for (const std::string* folder : {&f.WindowsFolder, &f.SystemFolder, &f.ProgramFilesFolder, &f.CommonFilesFolder,
                                    &f.StartMenuFolder, &f.ProgramsFolder, &f.StartupFolder, &f.DesktopFolder,
                                    &f.SendToFolder})
    if (!folder->empty()) setting.KeptFolders.push_back(*folder);
  for (const std::string* folder : {&f.StartMenuFolder, &f.DesktopFolder, &f.StartupFolder, &f.SendToFolder})
    if (!folder->empty()) setting.ShortcutFolders.push_back(*folder);
  char temp[MAX_PATH + 1] = {};
  if (DWORD n = GetTempPathA(sizeof temp, temp); n > 0 && n < sizeof temp) {
    setting.KeptFolders.push_back(RemoveTrailingBackslashes(std::string(temp, n)));
  }
  return setting;
}

}  // namespace vantrell
