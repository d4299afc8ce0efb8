// TDirTree's life cycle, properties, node entries and icons, and the tree view's messages.
// The drives, the folders and what comes from the shell have files of their own.
#include "ui/dir_tree.h"

#include "core/util/ansi_case.h"
#include "ui/dir_tree_internal.h"

namespace vantrell {
using namespace dir_tree_internal;
namespace {

// A missing path, an unreadable drive and a plain file all give false. INVALID_FILE_ATTRIBUTES has
// every bit set, the directory bit too, so it must be ruled out first.
bool DirectoryExists(const std::string& path) {
  ErrorModeScope errors;
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// --- construction

TDirTree::TDirTree(TForm& form, int id)
    : TTreeView(form, id), system_images_(TImageList::Shared(nullptr)) {
  SetHideSelection(false);
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, MAX_PATH);
  windows_directory_ = AddBackslash(windows);
  // The Windows directory serves as the sample of a plain folder: one call gives the system image
  // list and the closed folder icon, and the next gives the open one. SelectedIcon relies on this
  // pair.
  SHFILEINFOA info = {};
  auto list = reinterpret_cast<HIMAGELIST>(
      SHGetFileInfoA(windows_directory_.c_str(), 0, &info, sizeof info, kIconFlags));
  folder_icon_ = info.iIcon;
  open_folder_icon_ = ShellIcon(windows_directory_, kOpenIconFlags);
  system_images_ = TImageList::Shared(list);
  SetImages(&system_images_);

  // Each letter starts with its root, so LastPath has an answer before anything is selected. Only
  // the current directory's drive starts deeper, and a network path without a letter changes no
  // slot.
  for (int i = 0; i < 26; ++i) last_paths_[i] = DriveRoot(i);
  const std::string current = CurrentDirectory();
  if (current.size() >= 2 && current[1] == ':' && Index(current[0]) >= 0) {
    last_paths_[Index(current[0])] = AnsiUpperCase(current);
  }
  initial_directory_ = current;

  // Both the ID list and the desktop folder are temporary and given back below. drives_folder_ is
  // kept until the destructor and stays nullptr when any step fails.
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

// The order matters. destroying_ silences Change while the window goes down, and the window is
// destroyed here because virtual calls made from a base destructor would no longer reach this
// class's Deleted and HandleDestroyed.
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

// Also reached when the form's window takes the tree's window with it. The entries are keyed by
// node and must not outlive the nodes; ending the watch a second time does nothing.
void TDirTree::HandleDestroyed() {
  EndOwnerWatch();
  entries_.clear();
  TTreeView::HandleDestroyed();
}

void TDirTree::Loaded() {
  // Must come first: ReadDrives returns at once while loading_ is set.
  loading_ = false;
  if (read_on_start_) ReadDrives();
  SelectPath(DirectoryExists(initial_directory_) ? initial_directory_ : CurrentDirectory());
}

// Clearing bit 0x20 folds lower case to upper: 'c' (0x63) becomes 'C' (0x43), index 2. Anything
// outside A to Z, such as the backslash that starts a network path, gives -1, which callers must
// check before indexing.
int TDirTree::Index(char letter) {
  char upper = static_cast<char>(letter & ~0x20);
  return upper >= 'A' && upper <= 'Z' ? upper - 'A' : -1;
}

std::int32_t TDirTree::VolumeSerialSeen(char letter) const {
  int index = Index(letter);
  return index < 0 ? 0 : volume_serials_[index];
}

const std::string& TDirTree::LastPath(char letter) const {
  // Static, so that the reference returned for a bad letter stays valid.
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
  // The kinds only decide which drives are present, so a refresh is enough and the remaining
  // drives keep their open folders.
  if (!loading_) RefreshDrives();
}

// --- entries and icons

TDirEntry::~TDirEntry() {
  if (ShellFolder) ShellFolder->Release();
  if (ItemIdList) CoTaskMemFree(ItemIdList);
}

// Searches entries_ rather than the node's data pointer, so a placeholder, or a node whose entry
// is already erased, gives nullptr.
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

// entries_ owns the entry and the node only borrows the pointer. The entry is a separate
// allocation, so that pointer survives a rehash of the map.
void TDirTree::AttachEntry(TTreeNode* node, std::unique_ptr<TDirEntry> entry) {
  node->SetData(entry.get());
  entries_[node] = std::move(entry);
  if (show_share_overlay_) SetOverlay(node, ShareOverlayIndex(node));
}

// The entry goes first and the borrowed pointer is cleared, so OnDeleteItem sees a node for which
// EntryOf gives nullptr.
void TDirTree::Deleted(TTreeNode* node) {
  entries_.erase(node);
  node->SetData(nullptr);
  if (OnDeleteItem) OnDeleteItem(node);
  TTreeView::Deleted(node);
}

// `path`: the entry's path, empty for a node without entry.
int TDirTree::SelectedIcon(int icon, const std::string& path) const {
  // Plain folders take the stored open icon without a shell call; other icons cost one lookup per
  // node.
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
  // The state bits count overlays from 1, with 0 for none: overlay 0 is stored as 1, and -1 is
  // stored as 0, which clears an earlier overlay.
  item.state = INDEXTOOVERLAYMASK(overlay >= 0 ? overlay + 1 : 0);
  Send(TVM_SETITEMA, 0, &item);
}

TTreeNode* TDirTree::AddPlaceholder(TTreeNode* node) { return AddChild(node, ""); }

// --- selection and clicks

void TDirTree::EndChange() {
  // The lock counts downwards: two nested BeginChange calls give -2, the first EndChange makes it
  // -1 and stays silent, the second reaches 0 and reports. A surplus call is held at 0.
  if (++change_lock_ > 0) change_lock_ = 0;
  if (change_lock_ == 0) Change(Selected());
}

void TDirTree::Change(TTreeNode* node) {
  if (change_lock_ != 0 || destroying_) return;
  // A changed medium makes CheckDriveMedia re-read the drive, which can delete `node`. From here
  // on only `reported` may be used; it is then the drive's node, or nullptr.
  TTreeNode* reported = Entry(node) ? CheckDriveMedia(node) : node;
  if (const TDirEntry* entry = Entry(reported)) {
    if (Index(entry->Path[0]) >= 0) last_paths_[Index(entry->Path[0])] = entry->Path;
  }
  if (OnChange) OnChange(reported);
}

void TDirTree::Click() {
  TTreeNode* selected = Selected();
  const TDirEntry* entry = Entry(selected);
  if (!entry) return;
  const int index = Index(entry->Path[0]);
  // A different serial means the medium was swapped since the drive was last read. The click then
  // goes through Change, which re-reads the drive and raises OnChange instead of OnClick. Paths
  // without a drive letter have no serial and count as plain clicks.
  if (index < 0 || VolumeSerial(entry->Path[0]) == volume_serials_[index]) {
    if (OnClick) OnClick();
  } else {
    Change(selected);
  }
}

void TDirTree::SelectionChanged(TTreeNode* node) { Change(node); }

bool TDirTree::Reflected(UINT message, WPARAM w_param, LPARAM l_param, LRESULT& result) {
  if (message == WM_NOTIFY) {
    const auto& header = *reinterpret_cast<const NMHDR*>(l_param);
    switch (header.code) {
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
            // Cleared before the probe, so a repeated request does not start another one. A node
            // that already has children skips the folder read.
            entry->ProbePending = false;
            has = has || HasAcceptedSubfolder(node);
          }
          info.item.cChildren = has ? 1 : 0;
          // Tells the tree view to store the answer, so it does not ask again for this item.
          info.item.mask |= TVIF_DI_SETITEM;
        }
        result = 0;
        return true;
      }
    }
  }
  return TTreeView::Reflected(message, w_param, l_param, result);
}

// The item may have gone by the time the message is handled, so the node is looked up again, and
// it is deleted only if its path is still missing.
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

}  // namespace vantrell
