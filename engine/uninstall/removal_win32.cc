#include "engine/uninstall/removal_win32.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include <optional>

#include "core/util/ansi_case.h"
#include "engine/files/restart_files.h"
#include "engine/files/win32_files.h"
#include "engine/files/kept_folders.h"
#include "engine/install/log_digest.h"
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

  // The whole text, a zero byte inside it included (such a name leads nowhere the log meant).
  std::optional<std::string> String(const std::string& name) const {
    char text[1024];
    DWORD size = sizeof text - 1, type = 0;
    if (RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
      return std::nullopt;
    std::string value(text, size);
    while (!value.empty() && value.back() == 0) value.pop_back();
    return value;
  }
  std::optional<DWORD> DWord(const std::string& name) const {
    DWORD value = 0, size = sizeof value, type = 0;
    if (RegQueryValueExA(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) != ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value)
      return std::nullopt;
    return value;
  }
  // The numbers of its subkeys and values; nothing when they cannot be read.
  std::optional<std::pair<DWORD, DWORD>> Contents() const {
    DWORD subkeys = 0, values = 0;
    if (RegQueryInfoKeyA(key_.get(), nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values, nullptr, nullptr,
                         nullptr, nullptr) != ERROR_SUCCESS)
      return std::nullopt;
    return std::make_pair(subkeys, values);
  }
  bool IsEmpty() const { return Contents() == std::make_pair(DWORD{0}, DWORD{0}); }

 private:
  OwnedKey key_;
};

bool Holds(const std::string& text, const std::string& part) {
  return AnsiUpperCase(text).find(AnsiUpperCase(part)) != std::string::npos;
}

std::string KeyText(RegistryHive hive, const std::string& key) { return std::string(RegistryRootName(hive)) + "\\" + key; }

// Deletes a key that holds nothing; true when it is gone.
bool DeleteIfEmpty(HKEY root, const std::string& path) {
  {
    Key key(root, path, KEY_READ);
    if (!key) return true;
    if (!key.IsEmpty()) return false;
  }
  return RegDeleteKeyA(root, path.c_str()) == ERROR_SUCCESS;
}

bool IsLink(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// The path of the file that `path` opens, as the system names it; empty when the system cannot
// say (GetFinalPathNameByHandleA came with Windows Vista, before which files had no links).
std::string FinalPath(const std::string& path) {
  using Final = DWORD(WINAPI*)(HANDLE, LPSTR, DWORD, DWORD);
  static const auto final_path = reinterpret_cast<Final>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFinalPathNameByHandleA")));
  if (!final_path) return "";
  const FileHandle file(CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file) return "";
  char name[MAX_PATH * 4] = {};
  const DWORD length = final_path(file.get(), name, sizeof name, 0);  // normalised, with the drive letter
  if (length == 0 || length >= sizeof name) return "";
  std::string text(name, length);
  if (text.rfind("\\\\?\\", 0) == 0) text = text.substr(4);
  return text;
}

class Remover {
 public:
  Remover(const RemovalPlan& plan, const std::string& wininit, const std::function<void()>& step)
      : plan_(plan), wininit_(wininit), step_(step), counts_(HKEY_LOCAL_MACHINE, kSharedDllsKey) {}

  RemovalOutcome Run() {
    for (const RefusedItem& refused : plan_.Refused) outcome_.Left.push_back(refused.Item + " (" + refused.Why + ")");
    for (const PlannedFile& file : plan_.Files) RemoveFile(file), Step();
    for (const PlannedValue& value : plan_.Values) RemoveValue(value), Step();
    for (const LoggedFileType& type : plan_.FileTypes) RestoreFileType(type), Step();
    if (!plan_.FileTypes.empty()) NotifyAssociationsChanged();
    // The start-up value is looked at once the pointer and the digest are gone.
    for (const PlannedValue& value : plan_.Records)
      if (!value.OnlyWhenAlone) RemoveValue(value), Step();
    if (plan_.ForgetDigest) ForgetLogDigest(plan_.ForgetDigest->ProductName, plan_.ForgetDigest->LogPath);
    for (const PlannedValue& value : plan_.Records)
      if (value.OnlyWhenAlone) RemoveValue(value), Step();
    for (const PlannedKey& key : plan_.Keys) DeleteIfEmpty(RootKey(key.Hive), key.Key), Step();
    // The log usually lies in the application folder: it goes before the folders.
    if (!plan_.LogPath.empty()) {
      if (IsLinkOrAlias(plan_.LogPath)) outcome_.NotRemoved.push_back(plan_.LogPath);
      else DeleteNowOrLater(plan_.LogPath);
      Step();
    }
    for (const std::string& folder : plan_.Folders) RemoveFolder(folder), Step();
    return std::move(outcome_);
  }

 private:
  void Step() {
    if (step_) step_();
  }

  // A counted file loses one count, under the first name that holds one, and goes only when no
  // name holds a count any more. An uncounted one goes only when it lies inside the roots. A
  // missing file still gives up its count.
  void RemoveFile(const PlannedFile& file) {
    bool counted = false;
    if (counts_) {
      for (const std::string& name : file.CountNames) {
        std::optional<DWORD> count = counts_.DWord(name);
        if (!count) continue;
        counted = true;
        if (*count > 1) {
          --*count;
          RegSetValueExA(counts_.Handle(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*count),
                         sizeof(DWORD));
        } else {
          RegDeleteValueA(counts_.Handle(), name.c_str());
        }
        break;
      }
      for (const std::string& name : file.CountNames)
        if (counts_.DWord(name).value_or(0) > 0) return;
    }
    if (!counted && file.How == FileRemoval::CountOnly) {
      if (PathExists(file.Path))
        outcome_.Left.push_back(file.Path + " (outside the product's folders, and no installation counts it)");
      return;
    }
    DeleteNowOrLater(file.Path);
  }

  // A link goes as a link: a folder link by RemoveDirectoryA, which never enters it.
  void DeleteNowOrLater(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
      if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !RemoveDirectoryA(path.c_str()))
        outcome_.NotRemoved.push_back(path);
      else ++outcome_.Removed;
      return;
    }
    if (IsLinkOrAlias(path)) {
      outcome_.Left.push_back(path + " (a link to another file, which is not the product's)");
      return;
    }
    ++outcome_.Removed;
    if (DeleteFileA(path.c_str())) return;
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
    if (value.OnlyWhenAlone && (key.Contents() != std::make_pair(DWORD{0}, DWORD{1}) || !key.String(value.Name)))
      return;
    const LONG result = RegDeleteValueA(key.Handle(), value.Name.c_str());
    if (result == ERROR_SUCCESS) ++outcome_.Removed;
    else if (result != ERROR_FILE_NOT_FOUND)
      outcome_.NotRemoved.push_back(KeyText(value.Hive, value.Key) + " (" + value.Name + ")");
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
    std::optional<std::string> class_name, description;
    {
      Key extension(HKEY_CLASSES_ROOT, type.Extension, KEY_READ);
      if (!extension) return;
      class_name = extension.String("");
    }
    if (class_name) description = Key(HKEY_CLASSES_ROOT, *class_name, KEY_READ).String("");
    if (!IsClassStillTheProducts(type, class_name, description)) {
      outcome_.Left.push_back("file type " + type.Extension + " (its class changed since the installation)");
      return;
    }
    ++outcome_.Removed;
    Restore(HKEY_CLASSES_ROOT, *class_name, type.Description, type.PriorDescription);
    Restore(HKEY_CLASSES_ROOT, *class_name + "\\DefaultIcon", type.Icon, type.PriorIcon);
    DeleteIfEmpty(HKEY_CLASSES_ROOT, *class_name + "\\DefaultIcon");
    for (const LoggedVerb& verb : type.Verbs) {
      const std::string verb_key = *class_name + "\\shell\\" + verb.Verb;
      Restore(HKEY_CLASSES_ROOT, verb_key + "\\command", verb.Command, verb.PriorCommand);
      if (DeleteIfEmpty(HKEY_CLASSES_ROOT, verb_key + "\\command")) DeleteIfEmpty(HKEY_CLASSES_ROOT, verb_key);
    }
    DeleteIfEmpty(HKEY_CLASSES_ROOT, *class_name + "\\shell");
    // A class left with nothing was the installation's: it goes, and so does an extension that
    // named only it.
    if (!DeleteIfEmpty(HKEY_CLASSES_ROOT, *class_name)) return;
    bool only_the_class = false;
    {
      Key extension(HKEY_CLASSES_ROOT, type.Extension);
      only_the_class = extension && extension.Contents() == std::make_pair(DWORD{0}, DWORD{1}) &&
                       extension.String("") == class_name;
    }
    if (only_the_class) RegDeleteKeyA(HKEY_CLASSES_ROOT, type.Extension.c_str());
  }

  // Never a folder that is a link, which RemoveDirectoryA would take for the folder.
  void RemoveFolder(const std::string& folder) {
    if (!IsDirectory(folder)) return;
    if (!IsLink(folder) && RemoveDirectoryA(folder.c_str())) return;
    outcome_.NotRemoved.push_back(folder);
  }

  const RemovalPlan& plan_;
  const std::string& wininit_;
  const std::function<void()>& step_;
  Key counts_;
  RemovalOutcome outcome_;
};

std::wstring Wide(const std::string& text) {
  const int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (length <= 0) return L"";
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
  wide.resize(static_cast<size_t>(length - 1));
  return wide;
}

}  // namespace

bool IsLinkOrAlias(const std::string& path) {
  if (IsLink(path)) return true;
  const std::string final_path = FinalPath(path);
  if (final_path.empty()) return false;
  const std::string resolved = ResolvedLocalPath(path);
  return resolved.empty() || !AnsiSameText(ResolvedLocalPath(final_path), resolved);
}

size_t RemovalSteps(const RemovalPlan& plan) {
  return plan.Files.size() + plan.Values.size() + plan.FileTypes.size() + plan.Records.size() + plan.Keys.size() +
         plan.Folders.size() + 1;
}

RemovalOutcome ExecuteRemoval(const RemovalPlan& plan, const std::string& wininit_path,
                              const std::function<void()>& step) {
  return Remover(plan, wininit_path, step).Run();
}

std::optional<ShellLinkTarget> Win32RemovalFacts::LinkTarget(const std::string& path) const {
  IShellLinkA* link = nullptr;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                              reinterpret_cast<void**>(&link))))
    return std::nullopt;
  std::optional<ShellLinkTarget> target;
  IPersistFile* file = nullptr;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    char target_path[MAX_PATH + 1] = {}, arguments[1024] = {};
    // Read as it is stored: resolving would look for a target that moved, anywhere.
    if (SUCCEEDED(file->Load(Wide(path).c_str(), STGM_READ)) &&
        link->GetPath(target_path, sizeof target_path, nullptr, SLGP_RAWPATH) == S_OK &&
        SUCCEEDED(link->GetArguments(arguments, sizeof arguments)))
      target = ShellLinkTarget{target_path, arguments};
    file->Release();
  }
  link->Release();
  return target;
}

RemovalSetting MachineRemovalSetting(const std::string& log_path) {
  RemovalSetting setting;
  setting.Kept = MachineKeptFolders();
  setting.LogPath = log_path;
  char windows[MAX_PATH + 1] = {};
  if (const UINT n = GetWindowsDirectoryA(windows, sizeof windows); n > 0 && n < sizeof windows)
    setting.UninstallerPath = ResolvedLocalPath(std::string(windows) + "\\UnPentaro.exe");
  return setting;
}

}  // namespace vantrell
