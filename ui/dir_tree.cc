#include "ui/dir_tree.h"

#include <shellapi.h>

#include <algorithm>
#include <exception>

#include "core/util/ansi_case.h"
#include "ui/application.h"
#include "ui/form.h"

namespace vantrell {
namespace {

constexpr UINT kDriveIconFlags = SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | SHGFI_SMALLICON;
constexpr UINT kIconFlags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON;
constexpr UINT kOpenIconFlags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON;

// The system's critical-error boxes (such as "drive not ready") stay away while it lives.
class ErrorModeScope {
 public:
  ErrorModeScope() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {
    SetErrorMode(old_ | SEM_FAILCRITICALERRORS);
  }
  ~ErrorModeScope() { SetErrorMode(old_); }
  ErrorModeScope(const ErrorModeScope&) = delete;
  ErrorModeScope& operator=(const ErrorModeScope&) = delete;

 private:
  UINT old_;
};

class WaitCursor {
 public:
  WaitCursor() : old_(SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)))) {}
  ~WaitCursor() { SetCursor(old_); }
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  HCURSOR old_;
};

class UpdateScope {
 public:
  explicit UpdateScope(TTreeView& tree) : tree_(tree) { tree_.BeginUpdate(); }
  ~UpdateScope() { tree_.EndUpdate(); }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  TTreeView& tree_;
};

// Holds selection changes back while it lives, and reports nothing when it ends.
class SilentChange {
 public:
  explicit SilentChange(int& lock) : lock_(lock) { --lock_; }
  ~SilentChange() { ++lock_; }
  SilentChange(const SilentChange&) = delete;
  SilentChange& operator=(const SilentChange&) = delete;

 private:
  int& lock_;
};

std::string CurrentDirectory() {
  DWORD size = GetCurrentDirectoryA(0, nullptr);
  std::string text(size + 1, '\0');
  DWORD length = GetCurrentDirectoryA(size + 1, text.data());
  text.resize(length <= size ? length : 0);
  return text;
}

bool PathExists(const std::string& path) {
  ErrorModeScope errors;
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool DirectoryExists(const std::string& path) {
  ErrorModeScope errors;
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The name of the last element as stored on disk, with a trailing "\".
std::string LongNameOf(const std::string& path) {
  ErrorModeScope errors;
  WIN32_FIND_DATAA data;
  HANDLE find = FindFirstFileA(RemoveBackslash(path).c_str(), &data);
  std::string name = LastElement(path);
  if (find != INVALID_HANDLE_VALUE) {
    name = data.cFileName;
    FindClose(find);
  }
  return AddBackslash(name);
}

std::string DriveRoot(int index) { return std::string(1, static_cast<char>('A' + index)) + ":\\"; }

UINT DriveKind(const std::string& root) {
  ErrorModeScope errors;
  return GetDriveTypeA(root.c_str());
}

std::string ShellDisplayName(const std::string& root) {
  ErrorModeScope errors;
  SHFILEINFOA info = {};
  if (!SHGetFileInfoA(root.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME)) return {};
  return info.szDisplayName;
}

int ShellIcon(const std::string& path, UINT flags) {
  ErrorModeScope errors;
  SHFILEINFOA info = {};
  SHGetFileInfoA(path.c_str(), 0, &info, sizeof info, flags);
  return info.iIcon;
}

struct VolumeInfo {
  std::string caption;
  std::int32_t serial;
};

// The label with the letter, "(X:)" when the volume cannot be read; the shell's name for
// removable and network drives.
VolumeInfo VolumeCaption(char letter) {
  const std::string root = std::string(1, letter) + ":\\";
  VolumeInfo volume;
  {
    ErrorModeScope errors;
    char label[25] = {};
    char file_system[500] = {};
    DWORD serial = 0, max_component = 0, flags = 0;
    if (GetVolumeInformationA(root.c_str(), label, 24, &serial, &max_component, &flags,
                              file_system, 499)) {
      volume = {std::string(label) + " (" + letter + ":)", static_cast<std::int32_t>(serial)};
    } else {
      volume = {std::string("(") + letter + ":)", -1};
    }
  }
  UINT kind = DriveKind(root);
  if (kind == DRIVE_REMOVABLE || kind == DRIVE_REMOTE) volume.caption = ShellDisplayName(root);
  return volume;
}

std::int32_t VolumeSerial(char letter) { return VolumeCaption(letter).serial; }

// Asks the tree to delete the node of a folder that has gone, once the expansion is over.
constexpr UINT kDropVanishedMessage = WM_APP + 0x31;

FILETIME FolderStamp(const std::string& path) {
  ErrorModeScope errors;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
  return data.ftLastWriteTime;
}

bool SameStamp(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

int CALLBACK CompareDriveItems(LPARAM a, LPARAM b, LPARAM) {
  return static_cast<int>(a) - static_cast<int>(b);
}

}  // namespace

TShiftState CurrentShiftState() {
  TShiftState state;
  state.Shift = GetKeyState(VK_SHIFT) < 0;
  state.Ctrl = GetKeyState(VK_CONTROL) < 0;
  state.Alt = GetKeyState(VK_MENU) < 0;
  return state;
}

TDirEntry::~TDirEntry() {
  if (ShellFolder) ShellFolder->Release();
  if (ItemIdList) CoTaskMemFree(ItemIdList);
}

// The owner form's window procedure while trees watch it: device changes go to the trees and
// stop there; everything else goes on to the form.
struct DirTreeOwnerHook {
  struct Watch {
    WNDPROC old_proc = nullptr;
    std::vector<TDirTree*> trees;
  };

  static std::unordered_map<HWND, Watch>& Watches() {
    static std::unordered_map<HWND, Watch> watches;
    return watches;
  }

  static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM w_param, LPARAM l_param) {
    auto& watches = Watches();
    auto found = watches.find(window);
    if (found == watches.end()) return DefWindowProcA(window, message, w_param, l_param);
    WNDPROC old_proc = found->second.old_proc;
    if (message == WM_DEVICECHANGE) {
      const std::vector<TDirTree*> trees = found->second.trees;
      for (TDirTree* tree : trees) {
        // A handler of an earlier tree may have destroyed this one.
        auto again = watches.find(window);
        if (again == watches.end()) break;
        auto& living = again->second.trees;
        if (std::find(living.begin(), living.end(), tree) == living.end()) continue;
        try {
          tree->DeviceChanged();
        } catch (const std::exception&) {
          TApplication::HandleCurrentException();
        }
      }
      return 0;
    }
    if (message == WM_NCDESTROY) {
      for (TDirTree* tree : found->second.trees) tree->owner_window_ = nullptr;
      watches.erase(found);
      if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC)) == Proc) {
        SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old_proc));
      }
    }
    return CallWindowProcA(old_proc, window, message, w_param, l_param);
  }

  static void Add(HWND owner, TDirTree* tree) {
    auto [it, inserted] = Watches().try_emplace(owner);
    if (inserted) {
      it->second.old_proc = reinterpret_cast<WNDPROC>(
          SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc)));
    }
    it->second.trees.push_back(tree);
  }

  static void Remove(HWND owner, TDirTree* tree) {
    auto found = Watches().find(owner);
    if (found == Watches().end()) return;
    auto& trees = found->second.trees;
    trees.erase(std::remove(trees.begin(), trees.end(), tree), trees.end());
    if (!trees.empty()) return;
    // Another subclass installed after ours keeps its chain: ours then stays, passing through.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(owner, GWLP_WNDPROC)) == Proc) {
      SetWindowLongPtrA(owner, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(found->second.old_proc));
      Watches().erase(found);
    }
  }
};

// --- construction

TDirTree::TDirTree(TForm& form, int id)
    : TTreeView(form, id), system_images_(TImageList::Shared(nullptr)) {
  SetHideSelection(false);
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  windows_directory_ = AddBackslash(windows);
  SHFILEINFOA info = {};
  auto list = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA(windows_directory_.c_str(), 0, &info, sizeof info, kIconFlags));
  folder_icon_ = info.iIcon;
  open_folder_icon_ = ShellIcon(windows_directory_, kOpenIconFlags);
  system_images_ = TImageList::Shared(list);
  SetImages(&system_images_);

  for (int i = 0; i < 26; ++i) last_paths_[i] = DriveRoot(i);
  const std::string current = CurrentDirectory();
  if (current.size() >= 2 && current[1] == ':' && Index(current[0]) >= 0) {
    last_paths_[Index(current[0])] = AnsiUpperCase(current);
  }
  initial_directory_ = current;

  LPITEMIDLIST drives = nullptr;
  IShellFolder* desktop = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)) &&
      SUCCEEDED(SHGetDesktopFolder(&desktop))) {
    if (FAILED(desktop->BindToObject(drives, nullptr, IID_IShellFolder,
                                     reinterpret_cast<void**>(&drives_folder_)))) {
      drives_folder_ = nullptr;
    }
  }
  if (desktop) desktop->Release();
  if (drives) CoTaskMemFree(drives);

  StartOwnerWatch();
  ApplyAcceptDropFiles();
}

TDirTree::~TDirTree() {
  destroying_ = true;
  change_lock_ = 0;
  // The user's handlers may be gone before the tree.
  OnDeleteItem = nullptr;
  OnChange = nullptr;
  EndOwnerWatch();
  DestroyHandle();
  entries_.clear();
  if (drives_folder_) drives_folder_->Release();
}

void TDirTree::HandleDestroyed() {
  EndOwnerWatch();
  entries_.clear();
  TTreeView::HandleDestroyed();
}

void TDirTree::Loaded() {
  loading_ = false;
  if (read_on_start_) ReadDrives();
  SelectPath(DirectoryExists(initial_directory_) ? initial_directory_ : CurrentDirectory());
}

int TDirTree::Index(char letter) {
  char upper = static_cast<char>(letter & ~0x20);
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

std::int32_t TDirTree::VolumeSerialSeen(char letter) const {
  int index = Index(letter);
  return index < 0 ? 0 : volume_serials_[index];
}

const std::string& TDirTree::LastPath(char letter) const {
  static const std::string none;
  int index = Index(letter);
  return index < 0 ? none : last_paths_[index];
}

// --- properties

void TDirTree::SetDirTypes(TDirTypes types) {
  if (types == dir_types_) return;
  dir_types_ = types;
  if (!loading_) Reload();
}

void TDirTree::SetGoBelowRecycleBin(bool go) {
  if (go == go_below_recycle_bin_) return;
  go_below_recycle_bin_ = go;
  if (!loading_) Reload();
}

void TDirTree::SetDriveTypes(TDriveTypes types) {
  if (types == drive_types_) return;
  drive_types_ = types;
  if (!loading_) RefreshDrives();
}

void TDirTree::SetAcceptDropFiles(bool accept) {
  accept_drop_files_ = accept;
  ApplyAcceptDropFiles();
}

void TDirTree::ApplyAcceptDropFiles() {
  if (Handle()) DragAcceptFiles(Handle(), accept_drop_files_ ? TRUE : FALSE);
}

void TDirTree::StartOwnerWatch() {
  if (owner_window_ || !Form() || !Form()->Handle()) return;
  owner_window_ = Form()->Handle();
  DirTreeOwnerHook::Add(owner_window_, this);
}

void TDirTree::EndOwnerWatch() {
  if (!owner_window_) return;
  DirTreeOwnerHook::Remove(owner_window_, this);
  owner_window_ = nullptr;
}

// --- entries and icons

TDirEntry* TDirTree::Entry(const TTreeNode* node) const {
  if (!node) return nullptr;
  auto found = entries_.find(node);
  return found == entries_.end() ? nullptr : found->second.get();
}

const TDirEntry* TDirTree::EntryOf(const TTreeNode* node) const { return Entry(node); }

std::unique_ptr<TDirEntry> TDirTree::NewEntry(const std::string& path, void* data) {
  auto entry = std::make_unique<TDirEntry>();
  entry->Path = AnsiUpperCase(path);
  entry->Data = data;
  return entry;
}

void TDirTree::AttachEntry(TTreeNode* node, const std::string& path, void* data) {
  AttachEntry(node, NewEntry(path, data));
}

void TDirTree::AttachEntry(TTreeNode* node, std::unique_ptr<TDirEntry> entry) {
  node->SetData(entry.get());
  entries_[node] = std::move(entry);
  if (show_share_overlay_) SetOverlay(node, ShareOverlayIndex(node));
}

void TDirTree::Deleted(TTreeNode* node) {
  entries_.erase(node);
  node->SetData(nullptr);
  if (OnDeleteItem) OnDeleteItem(node);
  TTreeView::Deleted(node);
}

// `path`: the entry's path, empty for a node without entry.
int TDirTree::SelectedIcon(int icon, const std::string& path) const {
  if (icon == folder_icon_) return open_folder_icon_;
  return path.empty() ? icon : ShellIcon(path, kOpenIconFlags);
}

void TDirTree::SetNodeIcons(TTreeNode* node, int icon) {
  node->SetImageIndex(icon);
  const TDirEntry* entry = Entry(node);
  node->SetSelectedIndex(SelectedIcon(icon, entry ? entry->Path : std::string()));
  if (OnGetIcon) OnGetIcon(node);
}

void TDirTree::SetOverlay(TTreeNode* node, int overlay) {
  if (!Handle() || !node) return;
  TVITEMA item = {};
  item.mask = TVIF_STATE;
  item.hItem = node->ItemId();
  item.stateMask = TVIS_OVERLAYMASK;
  item.state = INDEXTOOVERLAYMASK(overlay >= 0 ? overlay + 1 : 0);
  Send(TVM_SETITEMA, 0, &item);
}

TTreeNode* TDirTree::AddPlaceholder(TTreeNode* node) { return AddChild(node, ""); }

// --- drives

std::uint32_t TDirTree::GetDriveMask() const {
  ErrorModeScope errors;
  std::uint32_t mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    if ((mask & (1u << i)) && !DriveKindWanted(GetDriveTypeA(DriveRoot(i).c_str()), drive_types_)) {
      mask &= ~(1u << i);
    }
  }
  return mask;
}

TTreeNode* TDirTree::AddDriveNode(const std::string& path) {
  const std::string root = AddBackslash(path);
  SHFILEINFOA info = {};
  {
    ErrorModeScope errors;
    SHGetFileInfoA(root.c_str(), 0, &info, sizeof info, kDriveIconFlags);
  }
  TTreeNode* node = AddChild(nullptr, "");
  if (!node) return nullptr;
  const char letter = static_cast<char>(root[0] & ~0x20);
  if (DriveKind(root) == DRIVE_REMOVABLE) {
    // The medium is not read: the shell names the drive.
    node->SetText(info.szDisplayName);
  } else {
    VolumeInfo volume = VolumeCaption(letter);
    node->SetText(volume.caption);
    if (Index(letter) >= 0) volume_serials_[Index(letter)] = volume.serial;
  }
  AttachEntry(node, root, nullptr);
  SetNodeIcons(node, info.iIcon);
  return node;
}

TTreeNode* TDirTree::InsertDriveNode(const std::string& root) {
  TTreeNode* node = AddDriveNode(root);
  if (!node || !Handle()) return node;
  // The tree view keeps insertion order only: sort the top level by the drives' letters.
  for (TTreeNode* top = GetFirstNode(); top; top = top->GetNextSibling()) {
    const TDirEntry* entry = Entry(top);
    TVITEMA item = {};
    item.mask = TVIF_PARAM;
    item.hItem = top->ItemId();
    item.lParam = entry ? static_cast<unsigned char>(entry->Path[0]) : 0x100;
    Send(TVM_SETITEMA, 0, &item);
  }
  SortChildren(nullptr, CompareDriveItems, 0);
  return node;
}

void TDirTree::GiveDriveButton(TTreeNode* node, const std::string& root) {
  if (!node) return;
  UINT kind = DriveKind(root);
  // Removable, CD-ROM and unknown drives are not listed before the user opens them.
  if (fast_load_ || kind < DRIVE_FIXED || kind == DRIVE_CDROM) {
    AddPlaceholder(node);
  } else {
    MarkExpandable(node);
  }
}

void TDirTree::ReadDrives() {
  if (!Handle() || loading_) return;
  WaitCursor wait;
  UpdateScope update(*this);
  SilentChange lock(change_lock_);
  ClearNodes();
  const std::uint32_t mask = GetDriveMask();
  drive_mask_ = mask;
  for (int i = 0; i < 26; ++i) {
    if (!(mask & (1u << i))) continue;
    const std::string root = DriveRoot(i);
    if (!AcceptFolder(root)) continue;
    GiveDriveButton(AddDriveNode(root), root);
  }
  if (TTreeNode* selected = Selected()) TreeView_EnsureVisible(Handle(), selected->ItemId());
}

void TDirTree::ClearNodes() {
  BeginChange();
  {
    UpdateScope update(*this);
    Clear();
    entries_.clear();
  }
  EndChange();
}

bool TDirTree::RefreshDrives() {
  bool changed = false;
  {
    SilentChange lock(change_lock_);
    UpdateScope update(*this);
    const std::uint32_t mask = GetDriveMask();
    for (int i = 0; i < 26; ++i) {
      const std::uint32_t bit = 1u << i;
      if ((drive_mask_ & bit) && !(mask & bit)) {
        if (TTreeNode* node = FindNodeByPath(DriveRoot(i))) node->Delete();
        changed = true;
      }
    }
    for (int i = 0; i < 26; ++i) {
      const std::uint32_t bit = 1u << i;
      if ((mask & bit) && !(drive_mask_ & bit)) {
        GiveDriveButton(InsertDriveNode(DriveRoot(i)), DriveRoot(i));
        changed = true;
      }
    }
    drive_mask_ = mask;
  }
  if (Handle()) UpdateWindow(Handle());
  if (changed) Change(Selected());
  return changed;
}

void TDirTree::RefreshDriveNode(TTreeNode* drive, char letter, std::int32_t serial) {
  SilentChange lock(change_lock_);
  RereadNode(drive);
  VolumeInfo volume = VolumeCaption(letter);
  volume_serials_[Index(letter)] = volume.serial;
  drive->SetText(volume.caption);
  if (serial != -1 && !drive->GetFirstChild()) AddPlaceholder(drive);
  // The node that was selected may have gone with the drive's children.
  SetSelected(drive);
}

void TDirTree::CheckMediaChange() {
  for (int i = 25; i >= 0; --i) {
    const char letter = static_cast<char>('A' + i);
    const std::int32_t serial = VolumeSerial(letter);
    if (serial == volume_serials_[i]) continue;
    // Only the highest changed letter is looked at (a letter without a drive counts as changed).
    if (TTreeNode* drive = FindNodeByPath(DriveRoot(i))) {
      TTreeNode* selected = Selected();
      SilentChange lock(change_lock_);
      RereadNode(drive);
      VolumeInfo volume = VolumeCaption(letter);
      volume_serials_[i] = volume.serial;
      drive->SetText(volume.caption);
      if (serial != -1 && !drive->GetFirstChild()) AddPlaceholder(drive);
      if (!Selected() && selected) SetSelected(drive);
    }
    return;
  }
}

void TDirTree::DeviceChanged() {
  {
    SilentChange lock(change_lock_);
    if (!RefreshDrives()) CheckMediaChange();
  }
  Change(Selected());
}

// --- folders

bool TDirTree::AcceptFolder(const std::string& path) {
  bool ok = go_below_recycle_bin_ || !IsBelowRecycleBin(path);
  if (ok && OnAddDir) OnAddDir(path, ok);
  return ok;
}

void TDirTree::ListFolder(TTreeNode* node, const std::function<bool(const TDirRec&)>& accepted) {
  const TDirEntry* entry = Entry(node);
  if (!entry) return;
  const std::string path = entry->Path;
  void* const node_data = entry->Data;
  ErrorModeScope errors;
  TDirRec rec;
  int result = 0;
  auto take = [&rec] {
    rec.Attr = rec.FindData.dwFileAttributes;
    rec.Name = rec.FindData.cFileName;
    rec.Data = nullptr;
  };
  // A failure that sets no error code must still end the listing.
  auto failure = [] { DWORD error = GetLastError(); return error ? static_cast<int>(error) : -1; };
  if (OnFindDir) {
    rec.Data = node_data;
    OnFindDir(path, rec, result, true);
  } else {
    rec.FindHandle = FindFirstFileA((path + "*.*").c_str(), &rec.FindData);
    if (rec.FindHandle != INVALID_HANDLE_VALUE) {
      take();
    } else {
      result = failure();
    }
  }
  struct Closer {
    TDirRec& rec;
    ~Closer() {
      if (rec.FindHandle && rec.FindHandle != INVALID_HANDLE_VALUE) FindClose(rec.FindHandle);
    }
  } closer{rec};
  while (result == 0) {
    if ((rec.Attr & FILE_ATTRIBUTE_DIRECTORY) && rec.Name != "." && rec.Name != ".." &&
        !rec.Name.empty()) {
      if (AcceptFolder(path + rec.Name + "\\") && MatchesDirTypes(rec.Attr, dir_types_) &&
          !accepted(rec)) {
        break;
      }
    }
    if (OnFindDir) {
      rec.Data = node_data;
      OnFindDir(path, rec, result, false);
    } else if (FindNextFileA(rec.FindHandle, &rec.FindData)) {
      take();
    } else {
      result = failure();
    }
  }
}

bool TDirTree::HasAcceptedSubfolder(TTreeNode* node) {
  bool found = false;
  ListFolder(node, [&found](const TDirRec&) { return found = true, false; });
  return found;
}

void TDirTree::AddFolderNode(TTreeNode* parent, const std::string& path, void* data,
                             DWORD attributes, const std::string& name) {
  const std::string folder = AddBackslash(path);
  // Only read-only and system folders can carry an icon of their own (desktop.ini): asking
  // the shell for every plain folder would cost more than the listing itself.
  int icon = folder_icon_;
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_SYSTEM)) icon = ShellIcon(folder, kIconFlags);
  // A listing of our own has the names as stored; one from OnFindDir may not.
  const std::string caption = OnFindDir ? RemoveBackslash(LongNameOf(folder)) : name;
  // The node gets its icons and its deferred button in its one insertion.
  auto entry = NewEntry(folder, data);
  entry->ProbePending = true;
  TTreeNodeInit init;
  init.Text = caption;
  init.ImageIndex = icon;
  init.SelectedIndex = SelectedIcon(icon, entry->Path);
  init.ChildrenCallback = true;
  init.Data = entry.get();
  TTreeNode* node = AddChild(parent, init);
  if (!node) return;
  AttachEntry(node, std::move(entry));
  if (OnGetIcon) OnGetIcon(node);
}

void TDirTree::ReadChildren(TTreeNode* node) {
  TDirEntry* entry = Entry(node);
  if (!entry || entry->ChildrenRead) return;
  WaitCursor wait;
  UpdateScope update(*this);
  node->DeleteChildren();
  entry->ChildrenRead = true;
  entry->ProbePending = false;
  entry->ReadStamp = FolderStamp(entry->Path);
  struct Found {
    std::string key;  // the sort order: upper case, compared byte by byte
    std::string name;
    void* data;
    DWORD attributes;
  };
  std::vector<Found> found;
  ListFolder(node, [&found](const TDirRec& rec) {
    found.push_back({AnsiUpperCase(rec.Name), rec.Name, rec.Data, rec.Attr});
    return true;
  });
  std::stable_sort(found.begin(), found.end(),
                   [](const Found& a, const Found& b) { return a.key < b.key; });
  const std::string base = entry->Path;
  for (const Found& folder : found) {
    AddFolderNode(node, base + folder.name, folder.data, folder.attributes, folder.name);
  }
  node->SetHasChildren(!found.empty());
}

void TDirTree::MarkExpandable(TTreeNode* node) {
  TDirEntry* entry = Entry(node);
  if (!entry || entry->ChildrenRead) return;
  entry->ProbePending = false;
  if (node->GetFirstChild()) return;  // has its placeholder already
  if (HasAcceptedSubfolder(node)) {
    AddPlaceholder(node);
  } else {
    node->SetHasChildren(false);
  }
}

void TDirTree::DeferProbe(TTreeNode* node) {
  TDirEntry* entry = Entry(node);
  if (!entry || !Handle()) return;
  entry->ProbePending = true;
  node->SetChildrenCallback();
}

bool TDirTree::CanBeExpanded(TTreeNode* node) {
  TDirEntry* entry = Entry(node);
  if (entry && entry->ProbePending) {
    entry->ProbePending = false;
    node->SetHasChildren(node->GetFirstChild() || HasAcceptedSubfolder(node));
  }
  return node && node->HasChildren();
}

void TDirTree::RereadNode(TTreeNode* node) {
  TDirEntry* entry = Entry(node);
  if (!entry) return;
  UpdateScope update(*this);
  node->DeleteChildren();
  entry->ChildrenRead = false;
  node->SetHasChildren(false);
  MarkExpandable(node);
}

bool TDirTree::CanExpand(TTreeNode* node) {
  if (TDirEntry* entry = Entry(node)) {
    if (!PathExists(entry->Path)) {
      // Gone since it was listed: the node goes too, after the tree view is done with it.
      if (Handle()) PostMessageA(Handle(), kDropVanishedMessage, 0, reinterpret_cast<LPARAM>(node->ItemId()));
      return false;
    }
    // Subfolders added or removed since the read change the folder's write time.
    if (entry->ChildrenRead && !SameStamp(entry->ReadStamp, FolderStamp(entry->Path))) {
      entry->ChildrenRead = false;
    }
  }
  {
    WaitCursor wait;
    ReadChildren(node);
    // The children's buttons are probed again when the tree view next shows them.
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      const TDirEntry* entry = Entry(child);
      if (entry && !entry->ChildrenRead && !entry->ProbePending && !child->GetFirstChild()) {
        DeferProbe(child);
      }
    }
  }
  if (!node->GetFirstChild()) {
    node->SetHasChildren(false);
    return false;
  }
  return TTreeView::CanExpand(node);
}

// --- paths

void TDirTree::SelectPath(const std::string& requested) {
  std::string path = requested.empty() ? CurrentDirectory() : requested;
  if (path == "?") return;
  path = AddBackslash(path);
  if (!PathExists(RemoveBackslash(path))) {
    const std::string current = CurrentDirectory();
    path = current.empty() ? std::string() : current.substr(0, 1) + ":\\";
  }
  const int levels = CountBackslashes(path);
  if (levels == 0) return;
  WaitCursor wait;
  UpdateScope update(*this);
  path = AnsiUpperCase(path);
  TTreeNode* found = nullptr;
  for (int level = 1; level <= levels; ++level) {
    const std::string prefix = PathPrefix(path, level);
    TTreeNode* match = nullptr;
    for (TTreeNode* node = level == 1 ? GetFirstNode() : found->GetFirstChild(); node;
         node = node->GetNextSibling()) {
      const TDirEntry* entry = Entry(node);
      if (!entry) break;
      if (AnsiSameText(entry->Path, prefix)) {
        match = node;
        break;
      }
    }
    if (!match) return;
    found = match;
    // The folders on the way are read; the chosen one waits until it is opened.
    if (level < levels) ReadChildren(found);
  }
  SetSelected(found);
}

std::string TDirTree::SelectedPath() const {
  const TDirEntry* entry = Entry(Selected());
  return entry ? entry->Path : "?";
}

TTreeNode* TDirTree::FindNodeByPath(const std::string& requested) const {
  const std::string path = AnsiUpperCase(AddBackslash(requested));
  const int levels = CountBackslashes(path);
  if (levels == 0 || !GetFirstNode()) return nullptr;
  WaitCursor wait;
  TTreeNode* found = nullptr;
  for (int level = 1; level <= levels; ++level) {
    const std::string prefix = PathPrefix(path, level);
    TTreeNode* match = nullptr;
    for (TTreeNode* node = level == 1 ? GetFirstNode() : found->GetFirstChild(); node;
         node = node->GetNextSibling()) {
      const TDirEntry* entry = Entry(node);
      if (entry && entry->Path == prefix) {
        match = node;
        break;
      }
    }
    if (!match) return nullptr;
    found = match;
  }
  return found;
}

void TDirTree::Reload() {
  const std::string old = SelectedPath();
  ReadDrives();
  SelectPath(old);
  if (GetFirstNode() && !Selected()) SelectPath(old.substr(0, 3));
  if (Selected()) return;
  TTreeNode* drive = GetFirstNode();
  if (!drive) return;
  for (;;) {
    TTreeNode* child = drive->GetFirstChild();
    TTreeNode* next = drive->GetNextSibling();
    const TDirEntry* entry = Entry(child);
    if (!child || !next || (entry && entry->ChildrenRead)) break;
    drive = next;
  }
  const TDirEntry* entry = Entry(drive);
  if (!entry) return;
  const std::string last = LastPath(entry->Path[0]);
  try {
    SelectPath(last);
    if (SelectedPath() != last) {
      {
        SilentChange lock(change_lock_);
        SetSelected(drive);
      }
      Change(drive);
    }
  } catch (const std::exception&) {
    // A drive that cannot be read leaves the tree without selection.
  }
}

// --- selection and clicks

void TDirTree::EndChange() {
  if (++change_lock_ > 0) change_lock_ = 0;
  if (change_lock_ == 0) Change(Selected());
}

void TDirTree::Change(TTreeNode* node) {
  if (change_lock_ != 0 || destroying_) return;
  TTreeNode* reported = Entry(node) ? CheckDriveMedia(node) : node;
  if (const TDirEntry* entry = Entry(reported)) {
    if (Index(entry->Path[0]) >= 0) last_paths_[Index(entry->Path[0])] = entry->Path;
  }
  if (OnChange) OnChange(reported);
}

TTreeNode* TDirTree::CheckDriveMedia(TTreeNode* node) {
  const char letter = Entry(node)->Path[0];
  const int index = Index(letter);
  if (index < 0) return node;
  const std::int32_t serial = VolumeSerial(letter);
  if (serial == volume_serials_[index]) return node;
  TTreeNode* drive = FindNodeByPath(DriveRoot(index));
  if (drive) RefreshDriveNode(drive, static_cast<char>('A' + index), serial);
  return drive;
}

void TDirTree::Click() {
  TTreeNode* selected = Selected();
  const TDirEntry* entry = Entry(selected);
  if (!entry) return;
  const int index = Index(entry->Path[0]);
  if (index < 0 || VolumeSerial(entry->Path[0]) == volume_serials_[index]) {
    if (OnClick) OnClick();
  } else {
    Change(selected);
  }
}

bool TDirTree::Reflected(UINT message, WPARAM w_param, LPARAM l_param, LRESULT& result) {
  if (message == WM_NOTIFY) {
    const auto& header = *reinterpret_cast<const NMHDR*>(l_param);
    switch (header.code) {
      case TVN_SELCHANGEDA:
      case TVN_SELCHANGEDW:
        Change(NodeFromItem(reinterpret_cast<const NMTREEVIEWA*>(l_param)->itemNew.hItem));
        result = 0;
        return true;
      case NM_CLICK:
        Click();
        result = 0;
        return true;
      case TVN_GETDISPINFOA:
      case TVN_GETDISPINFOW: {
        // The A and W forms carry cChildren at the same place.
        auto& info = *reinterpret_cast<NMTVDISPINFOA*>(l_param);
        if (info.item.mask & TVIF_CHILDREN) {
          TTreeNode* node = NodeFromItem(info.item.hItem);
          TDirEntry* entry = Entry(node);
          bool has = node && node->GetFirstChild();
          if (entry && entry->ProbePending) {
            entry->ProbePending = false;
            has = has || HasAcceptedSubfolder(node);
          }
          info.item.cChildren = has ? 1 : 0;
          info.item.mask |= TVIF_DI_SETITEM;
        }
        result = 0;
        return true;
      }
    }
  }
  return TTreeView::Reflected(message, w_param, l_param, result);
}

void TDirTree::DropVanished(HTREEITEM item) {
  TTreeNode* node = NodeFromItem(item);
  const TDirEntry* entry = Entry(node);
  if (entry && !PathExists(entry->Path)) node->Delete();
}

LRESULT TDirTree::WndProc(UINT message, WPARAM w_param, LPARAM l_param) {
  if (message == kDropVanishedMessage) {
    DropVanished(reinterpret_cast<HTREEITEM>(l_param));
    return 0;
  }
  if (message == WM_DROPFILES) {
    auto drop = reinterpret_cast<HDROP>(w_param);
    if (accept_drop_files_) {
      DropFiles(drop);
    } else {
      DragFinish(drop);  // refused, but released all the same
    }
    return 0;
  }
  return TTreeView::WndProc(message, w_param, l_param);
}

// --- dropped files and the share overlay

void TDirTree::DropFiles(HDROP drop) {
  struct Finish {
    HDROP drop;
    ~Finish() { DragFinish(drop); }
  } finish{drop};
  POINT point = {};
  if (!DragQueryPoint(drop, &point)) return;
  TTreeNode* target = GetNodeAt(point.x, point.y);
  if (!target || !Handle()) return;
  TreeView_SelectDropTarget(Handle(), target->ItemId());
  dropped_files_.clear();
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // Sized from the name itself, so that a long name is not cut.
    const UINT length = DragQueryFileA(drop, i, nullptr, 0);
    std::string name(length + 1, '\0');
    const UINT copied = DragQueryFileA(drop, i, name.data(), length + 1);
    name.resize(std::min(copied, length));
    dropped_files_.push_back(name);
  }
  const TDirEntry* entry = Entry(target);
  const std::string drop_dir = entry ? entry->Path : std::string();
  struct Unhighlight {
    HWND window;
    ~Unhighlight() {
      if (IsWindow(window)) TreeView_SelectDropTarget(window, nullptr);
    }
  } unhighlight{Handle()};
  if (OnDropFiles) OnDropFiles(point.x, point.y, drop_dir, dropped_files_, CurrentShiftState());
}

int TDirTree::ShareOverlayIndex(TTreeNode* node) {
  TDirEntry* entry = Entry(node);
  if (!entry) return -1;
  IShellFolder* folder = drives_folder_;
  std::string name = entry->Path;
  if (const TDirEntry* parent = Entry(node->Parent())) {
    folder = parent->ShellFolder;
    name = LastElement(entry->Path);
  }
  if (!folder) return -1;
  wchar_t wide[MAX_PATH + 1] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, MAX_PATH)) return -1;
  if (entry->ShellFolder) entry->ShellFolder->Release();
  if (entry->ItemIdList) CoTaskMemFree(entry->ItemIdList);
  entry->ShellFolder = nullptr;
  entry->ItemIdList = nullptr;
  ULONG eaten = 0;
  if (FAILED(folder->ParseDisplayName(Handle(), nullptr, wide, &eaten, &entry->ItemIdList, nullptr))) {
    entry->ItemIdList = nullptr;
    return -1;
  }
  if (FAILED(folder->BindToObject(entry->ItemIdList, nullptr, IID_IShellFolder,
                                  reinterpret_cast<void**>(&entry->ShellFolder)))) {
    entry->ShellFolder = nullptr;
    return -1;
  }
  SFGAOF attributes = SFGAO_SHARE;
  LPCITEMIDLIST items[1] = {entry->ItemIdList};
  if (SUCCEEDED(folder->GetAttributesOf(1, items, &attributes)) && (attributes & SFGAO_SHARE)) {
    return 0;
  }
  return -1;
}

void TDirTree::ApplyShareOverlay(TTreeNode* first) {
  for (TTreeNode* node = first; node; node = node->GetNextSibling()) {
    const TDirEntry* entry = Entry(node);
    if (!entry) break;
    SetOverlay(node, ShareOverlayIndex(node));
    if (entry->ChildrenRead) ApplyShareOverlay(node->GetFirstChild());
  }
}

void TDirTree::SetShowShareOverlay(bool show) {
  if (show == show_share_overlay_) return;
  show_share_overlay_ = show;
  if (!GetFirstNode()) return;
  if (show) {
    ApplyShareOverlay(GetFirstNode());
    return;
  }
  std::function<void(TTreeNode*)> clear = [&](TTreeNode* first) {
    for (TTreeNode* node = first; node; node = node->GetNextSibling()) {
      SetOverlay(node, -1);
      clear(node->GetFirstChild());
    }
  };
  clear(GetFirstNode());
}

}  // namespace vantrell
