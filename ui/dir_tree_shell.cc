// What comes from the shell: files dropped on a node, and the overlay of shared folders.
#include "ui/dir_tree.h"

#include <shellapi.h>

#include <algorithm>

namespace vantrell {

TShiftState CurrentShiftState() {
  TShiftState state;
  // The high bit of the key state, which makes the value negative, means held down; the low toggle
  // bit does not count.
  state.Shift = GetKeyState(VK_SHIFT) < 0;
  state.Ctrl = GetKeyState(VK_CONTROL) < 0;
  state.Alt = GetKeyState(VK_MENU) < 0;
  return state;
}

// --- dropped files

void TDirTree::SetAcceptDropFiles(bool accept) {
  accept_drop_files_ = accept;
  ApplyAcceptDropFiles();
}

void TDirTree::ApplyAcceptDropFiles() {
  // Without a window the flag is only stored.
  if (Handle()) DragAcceptFiles(Handle(), accept_drop_files_ ? TRUE : FALSE);
}

void TDirTree::DropFiles(HDROP drop) {
  struct Finish {
    HDROP drop;
    // Gives the drop's memory back on each way out, the early returns and a throwing handler
    // included.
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
    // The count leaves out the closing zero, which the extra byte made room for.
    name.resize(std::min(copied, length));
    dropped_files_.push_back(name);
  }
  const TDirEntry* entry = Entry(target);
  // A copy, so the handler gets a valid path even if it deletes the target node.
  const std::string drop_dir = entry ? entry->Path : std::string();
  struct Unhighlight {
    HWND window;
    ~Unhighlight() {
      // The handler may have destroyed the window, so the handle is checked before the highlight
      // is cleared.
      if (IsWindow(window)) TreeView_SelectDropTarget(window, nullptr);
    }
  } unhighlight{Handle()};
  if (OnDropFiles) OnDropFiles(point.x, point.y, drop_dir, dropped_files_, CurrentShiftState());
}

// --- the share overlay

int TDirTree::ShareOverlayIndex(TTreeNode* node) {
  TDirEntry* entry = Entry(node);
  if (!entry) return -1;
  IShellFolder* folder = drives_folder_;
  std::string name = entry->Path;
  // A drive is parsed by its whole path from drives_folder_, a deeper folder by its last element
  // from the parent's ShellFolder. The parent must therefore have been through here first;
  // otherwise there is no folder to ask and the answer is -1.
  if (const TDirEntry* parent = Entry(node->Parent())) {
    folder = parent->ShellFolder;
    name = LastElement(entry->Path);
  }
  if (!folder) return -1;
  wchar_t wide[MAX_PATH + 1] = {};
  if (!MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, MAX_PATH)) return -1;
  if (entry->ShellFolder) entry->ShellFolder->Release();
  if (entry->ItemIdList) CoTaskMemFree(entry->ItemIdList);
  // Cleared at once, because the returns below must not leave released pointers in the entry.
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
  // Goes in as the question and comes back as the answer, hence the second test of the bit.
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
    // Comes before the children, which are parsed from the ShellFolder this call stores.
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
  // A std::function, because the lambda calls itself.
  std::function<void(TTreeNode*)> clear = [&](TTreeNode* first) {
    for (TTreeNode* node = first; node; node = node->GetNextSibling()) {
      SetOverlay(node, -1);
      clear(node->GetFirstChild());
    }
  };
  clear(GetFirstNode());
}

}  // namespace vantrell
