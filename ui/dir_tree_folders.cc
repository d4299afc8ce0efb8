// The folders: listing, the expand buttons and their deferred probes, opening a node, and
// finding and selecting a path.
#include "ui/dir_tree.h"

#include <algorithm>
#include <exception>

#include "core/util/ansi_case.h"
#include "core/util/function_ref.h"
#include "core/util/stable_order.h"
#include "ui/dir_tree_internal.h"

namespace vantrell {
using namespace dir_tree_internal;
namespace {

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

FILETIME FolderStamp(const std::string& path) {
  ErrorModeScope errors;
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return {};
  return data.ftLastWriteTime;
}

bool SameStamp(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

}  // namespace

// --- folders

bool TDirTree::AcceptFolder(const std::string& path) {
  bool ok = go_below_recycle_bin_ || !IsBelowRecycleBin(path);
  if (ok && OnAddDir) OnAddDir(path, ok);
  return ok;
}

void TDirTree::ListFolder(TTreeNode* node, FunctionRef<bool(const TDirRec&)> accepted) {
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
  auto less = [&found](size_t a, size_t b) { return found[a].key < found[b].key; };
  const std::string base = entry->Path;
  for (size_t i : StableOrder(found.size(), less)) {
    const Found& folder = found[i];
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
  // The tree view opening the node itself, to show an item below it that it is selecting (also
  // the one it selects in place of a deleted node), still holds that item: the children stay as
  // they are, and what changed on disk is read at the next opening.
  const bool keep_children = InControlChange() && node->GetFirstChild();
  if (TDirEntry* entry = Entry(node)) {
    if (!PathExists(entry->Path)) {
      // Gone since it was listed: the node goes too, after the tree view is done with it.
      if (Handle()) PostMessageA(Handle(), kDropVanishedMessage, 0, reinterpret_cast<LPARAM>(node->ItemId()));
      return false;
    }
    // Subfolders added or removed since the read change the folder's write time.
    if (!keep_children && entry->ChildrenRead && !SameStamp(entry->ReadStamp, FolderStamp(entry->Path))) {
      entry->ChildrenRead = false;
    }
  }
  {
    WaitCursor wait;
    if (!keep_children) ReadChildren(node);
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

}  // namespace vantrell
