// The drives: the top-level nodes, read, refreshed as drives come and go and re-read when a
// medium changes, and the watch on the owner form that brings the device changes.
#include "ui/dir_tree.h"

#include <algorithm>
#include <exception>

#include "ui/application.h"
#include "ui/dir_tree_internal.h"
#include "ui/form.h"

namespace vantrell {
using namespace dir_tree_internal;
namespace {

// One shell call yields both the icon index and the display name.
constexpr UINT kDriveIconFlags = SHGFI_SYSICONINDEX | SHGFI_DISPLAYNAME | SHGFI_SMALLICON;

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
      // The serial is only compared for equality, so values above 0x7FFFFFFF may turn negative. A
      // volume labelled DATA on C gives "DATA (C:)".
      volume = {std::string(label) + " (" + letter + ":)", static_cast<std::int32_t>(serial)};
    } else {
      volume = {std::string("(") + letter + ":)", -1};
    }
  }
  UINT kind = DriveKind(root);
  // Only the caption is replaced; the serial read above, or -1, stays.
  if (kind == DRIVE_REMOVABLE || kind == DRIVE_REMOTE) volume.caption = ShellDisplayName(root);
  return volume;
}

// The values are character codes or 0x100, so the difference cannot overflow: 'C' against 'E' is
// 67 - 69 = -2, which puts C first.
int CALLBACK CompareDriveItems(LPARAM a, LPARAM b, LPARAM) {
  return static_cast<int>(a) - static_cast<int>(b);
}

}  // namespace

// Reads the volume each time, and for removable and network drives asks the shell for a name as
// well, so it can be slow.
std::int32_t dir_tree_internal::VolumeSerial(char letter) { return VolumeCaption(letter).serial; }

// --- drives

std::uint32_t TDirTree::GetDriveMask() const {
  ErrorModeScope errors;
  std::uint32_t mask = GetLogicalDrives();
  for (int i = 0; i < 26; ++i) {
    // Bit i stands for letter 'A' + i, so 0x4 is C. An unwanted kind loses its bit, which makes
    // RefreshDrives treat that drive as gone after the filter changes.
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
  // A removable drive's stored serial is left alone here. Selecting the drive later finds a
  // difference from the medium's serial, and CheckDriveMedia then reads it.
  if (DriveKind(root) == DRIVE_REMOVABLE) {
    // The medium is not read: the shell names the drive.
    node->SetText(info.szDisplayName);
  } else {
    VolumeInfo volume = VolumeCaption(letter);
    node->SetText(volume.caption);
    if (Index(letter) >= 0) volume_serials_[Index(letter)] = volume.serial;
  }
  // The entry must be attached before the icons are set, because SetNodeIcons takes the path from
  // it.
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
    // The unsigned cast keeps character codes within 0 to 255, so a top-level node without an
    // entry, at 0x100, sorts last.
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
  // Nothing is reported while the tree is rebuilt, and that includes the EndChange inside
  // ClearNodes, which is nested in this lock.
  SilentChange lock(change_lock_);
  ClearNodes();
  const std::uint32_t mask = GetDriveMask();
  // Holds the drives that AcceptFolder turns down as well, so a later RefreshDrives does not take
  // them for new ones.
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
    // Only the differences are touched. With drive_mask_ 0x0C (C, D) and a new mask of 0x14 (C,
    // E), this loop deletes D, the next inserts E, and C keeps its open folders.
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
  // Placed after the lock's scope, or Change would return at once. When DeviceChanged calls, its
  // own lock is still held and it reports instead.
  if (changed) Change(Selected());
  return changed;
}

void TDirTree::RefreshDriveNode(TTreeNode* drive, char letter, std::int32_t serial) {
  // Needed because SetSelected below would otherwise lead through Change and CheckDriveMedia back
  // into this method.
  SilentChange lock(change_lock_);
  RereadNode(drive);
  VolumeInfo volume = VolumeCaption(letter);
  // Storing the serial ends the mismatch; without it every later selection on the drive would
  // re-read it.
  volume_serials_[Index(letter)] = volume.serial;
  drive->SetText(volume.caption);
  // A readable medium without listed subfolders still gets a button; an unreadable one (-1) gets
  // none.
  if (serial != -1 && !drive->GetFirstChild()) AddPlaceholder(drive);
  // The node that was selected may have gone with the drive's children.
  SetSelected(drive);
}

// `node` must have an entry, which Change checks first. The result replaces `node` for the caller:
// unchanged when the serial matches or the path has no letter, otherwise the drive's node, or
// nullptr if the tree has none.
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
      // Unlike RefreshDriveNode, this keeps a selection that survived the re-read and moves to the
      // drive only when the selection was lost.
      if (!Selected() && selected) SetSelected(drive);
    }
    return;
  }
}

void TDirTree::DeviceChanged() {
  {
    SilentChange lock(change_lock_);
    // Media are checked only when no drive came or went. The lock spans both calls, so the tree
    // reports once, below, even if nothing changed.
    if (!RefreshDrives()) CheckMediaChange();
  }
  Change(Selected());
}

// --- the owner watch

// The owner form's window procedure while trees watch it: device changes go to the trees and
// stop there; everything else goes on to the form.
struct DirTreeOwnerHook {
  // One record per form window, shared by all trees on it, so the window is subclassed only once.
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
    // Copied out because the WM_NCDESTROY branch erases the record, while the call at the end
    // still needs the procedure.
    WNDPROC old_proc = found->second.old_proc;
    if (message == WM_DEVICECHANGE) {
      // A copy, since handlers may create or destroy trees and so alter the list during the loop.
      const std::vector<TDirTree*> trees = found->second.trees;
      for (TDirTree* tree : trees) {
        // A handler of an earlier tree may have destroyed this one.
        auto again = watches.find(window);
        if (again == watches.end()) break;
        auto& living = again->second.trees;
        if (std::find(living.begin(), living.end(), tree) == living.end()) continue;
        // An exception must not unwind through the system's call into this procedure. Handling it
        // here also gives the remaining trees their turn.
        try {
          tree->DeviceChanged();
        } catch (const std::exception&) {
          TApplication::HandleCurrentException();
        }
      }
      return 0;
    }
    // This is the last message of the window. Clearing owner_window_ keeps the trees from calling
    // Remove with a dead handle later.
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
    // Only the first tree subclasses. A second time, old_proc would become Proc itself and
    // forwarding would never end.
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
      // The record goes only together with the procedure. While Proc stays in the chain it needs
      // old_proc, and a later Add finds the record and does not subclass again.
      Watches().erase(found);
    }
  }
};

void TDirTree::StartOwnerWatch() {
  if (owner_window_ || !Form() || !Form()->Handle()) return;
  owner_window_ = Form()->Handle();
  DirTreeOwnerHook::Add(owner_window_, this);
}

// May run twice, from the destructor and from HandleDestroyed; the cleared handle makes the second
// call do nothing.
void TDirTree::EndOwnerWatch() {
  if (!owner_window_) return;
  DirTreeOwnerHook::Remove(owner_window_, this);
  owner_window_ = nullptr;
}

}  // namespace vantrell
