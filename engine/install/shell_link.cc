#include "engine/install/shell_link.h"

#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "core/install/install_plan.h"
#include "core/script/folder_items.h"
#include "core/setup/temp_folder.h"
#include "core/util/exceptions.h"
#include "engine/files/file_placement.h"

namespace vantrell {
namespace {

// Releases the interface it holds when destroyed.
template <typename Interface>
class ComReference {
 public:
  ComReference() = default;
  ~ComReference() {
    if (pointer_) pointer_->Release();
  }
  ComReference(const ComReference&) = delete;
  ComReference& operator=(const ComReference&) = delete;

  Interface* operator->() const { return pointer_; }
  Interface* get() const { return pointer_; }
  void** out() { return reinterpret_cast<void**>(&pointer_); }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace

ComInitialization::ComInitialization() : initialized_(SUCCEEDED(CoInitialize(nullptr))) {}

ComInitialization::~ComInitialization() {
  if (initialized_) CoUninitialize();
}

void TShellLink::SaveToFile(const std::string& path) const {
  ComReference<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.out())))
    throw Exception("Cannot create IShellLink");
  ComReference<IPersistFile> file;
  if (FAILED(link->QueryInterface(IID_IPersistFile, file.out()))) throw Exception("Cannot create IPersistFile");

  link->SetArguments(Arguments.c_str());
  link->SetDescription(Description.c_str());
  link->SetHotkey(HotKey);
  link->SetIconLocation(IconPath.c_str(), IconIndex);
  link->SetPath(Path.c_str());
  link->SetShowCmd(ShowCmd);
  link->SetWorkingDirectory(WorkingDirectory.c_str());

  // A name that does not fit is refused rather than cut, which would save under another name.
  wchar_t wide[MAX_PATH] = {};
  if (MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH) == 0 || FAILED(file->Save(wide, TRUE)))
    throw Exception("Cannot save " + path);
}

void CreateShortcut(TShellLink& link, TShortcutData& shortcut, const std::string& target,
                    const MessageTable& messages) {
  link.IconIndex = shortcut.IconIndex;
  link.Description = shortcut.Description;
  link.Arguments = shortcut.Arguments;
  link.Path = target;
  link.WorkingDirectory = FolderOf(target);
  ForceFolders(FolderOf(shortcut.Path), messages);
  shortcut.Path = ShortcutFilePath(shortcut);
  link.SaveToFile(shortcut.Path);
}

bool WriteInternetShortcut(const TURLData& url) {
  HANDLE file = CreateFileA(url.Path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string text = "[InternetShortcut]\r\nURL=" + url.URL + "\r\n";
  DWORD written = 0;
  const bool wrote = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                     written == text.size();
  const bool closed = CloseHandle(file);
  if (wrote && closed) return true;
  // Neither listed nor logged, so a part left behind would never be removed.
  DeleteFileA(url.Path.c_str());
  return false;
}

}  // namespace vantrell
