#pragma once
// TDirTree: a tree view of the machine's drives and folders. Drives are the top-level nodes;
// a folder's subfolders are read the first time its node is opened (or a path is selected
// through it), each node keeping its full path in upper case with a trailing "\". Drives are
// filtered by kind, folders by attributes, and nothing below a recycle-bin folder is listed
// unless asked for. Icons are the shell's small system icons.
//
// Life cycle: construct, set the properties, then call Loaded(), which reads the drives (with
// ReadOnStart) and selects InitialDirectory. Until then, property changes are only stored.
//
// The tree watches its form's window for WM_DEVICECHANGE (drives and media that come and go):
// that message is handled here and never reaches the form's own handling. A removable drive is
// not touched until the user opens it; every probe of a drive runs with the system's
// critical-error boxes suppressed.
//
// Subfolder probes for the expand buttons of a folder's children are made when the tree view
// first needs a child's button (it is painted, opened or asked for by CanBeExpanded), so that
// opening a folder with thousands of subfolders reads only that folder.

#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/folders/dir_paths.h"
#include "ui/image_list.h"
#include "ui/tree_view.h"
#include "core/util/function_ref.h"
#include "core/util/handler.h"

namespace vantrell {

// What every real node carries (placeholder children, which stand for unread contents, have
// none).
struct TDirEntry {
  TDirEntry() = default;
  TDirEntry(const TDirEntry&) = delete;
  TDirEntry& operator=(const TDirEntry&) = delete;
  ~TDirEntry();

  std::string Path;           // upper case, ends with "\" (C:\PROGRAM FILES\)
  bool ChildrenRead = false;  // the subfolders have been read
  void* Data = nullptr;       // the user's pointer from the listing (TDirRec::Data)
  IShellFolder* ShellFolder = nullptr;  // share overlay only; released with the entry
  LPITEMIDLIST ItemIdList = nullptr;    // share overlay only; freed with the entry
  bool ProbePending = false;  // the expand button is not known yet
  FILETIME ReadStamp = {};    // the folder's write time when its subfolders were read
};

// One entry of a folder listing, as OnFindDir fills it.
struct TDirRec {
  DWORD Attr = 0;
  std::string Name;  // without path
  HANDLE FindHandle = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAA FindData = {};
  void* Data = nullptr;  // becomes the node's TDirEntry::Data
};

struct TShiftState {
  bool Shift = false;
  bool Ctrl = false;
  bool Alt = false;
};
// The Shift, Ctrl and Alt keys that are down now.
TShiftState CurrentShiftState();

class TDirTree : public TTreeView {
 public:
  TDirTree(TForm& form, int id);
  ~TDirTree() override;

  // Ends the loading state: reads the drives (ReadOnStart), then selects InitialDirectory when
  // that is an existing folder, else the current directory.
  void Loaded();

  // -- Properties
  bool ReadOnStart() const { return read_on_start_; }
  void SetReadOnStart(bool read) { read_on_start_ = read; }
  TDirTypes DirTypes() const { return dir_types_; }
  void SetDirTypes(TDirTypes types);  // a change reloads
  bool GoBelowRecycleBin() const { return go_below_recycle_bin_; }
  void SetGoBelowRecycleBin(bool go);  // a change reloads
  // Every drive gets a placeholder instead of a probe (at the next drive read).
  bool FastLoad() const { return fast_load_; }
  void SetFastLoad(bool fast) { fast_load_ = fast; }
  const std::string& InitialDirectory() const { return initial_directory_; }
  void SetInitialDirectory(const std::string& path) { initial_directory_ = path; }
  TDriveTypes DriveTypes() const { return drive_types_; }
  void SetDriveTypes(TDriveTypes types);  // a change refreshes the drives
  // The shell's shared-folder overlay on folders shared on the network.
  bool ShowShareOverlay() const { return show_share_overlay_; }
  void SetShowShareOverlay(bool show);
  // Registers the window for files dragged from the shell (OnDropFiles).
  bool AcceptDropFiles() const { return accept_drop_files_; }
  void SetAcceptDropFiles(bool accept);

  // -- Operations
  // Selects the node of folder `path`, reading folders along the way; "" is the current
  // directory, "?" changes nothing, a path that does not exist selects the current drive's
  // root. A level missing from the tree (filtered out) ends the walk, the selection unchanged.
  void SelectPath(const std::string& path);
  // The selected node's path, or "?" when nothing (or a placeholder) is selected.
  std::string SelectedPath() const;
  // Clears the tree and adds the wanted drives.
  void ReadDrives();
  // ReadDrives, keeping the selection where possible.
  void Reload();
  // The node of `path` among those present, reading nothing; nullptr when a level is missing.
  TTreeNode* FindNodeByPath(const std::string& path) const;
  // Forgets the node's children and probes it again.
  void RereadNode(TTreeNode* node);
  // Adds the nodes of drives that appeared and deletes those of drives that went; true when
  // anything changed.
  bool RefreshDrives();
  // Re-reads the drive node of the highest letter whose volume serial changed (see the .cc).
  void CheckMediaChange();
  // Selection changes are neither processed nor reported between BeginChange and EndChange;
  // the outermost EndChange reports the current selection once.
  void BeginChange() { --change_lock_; }
  void EndChange();

  // -- Queries
  // The entry of a real node; nullptr for a placeholder or no node.
  const TDirEntry* EntryOf(const TTreeNode* node) const;
  // Whether the node shows an expand button; settles a pending probe first.
  bool CanBeExpanded(TTreeNode* node);
  // The overlay image of a node: 0 for a shared folder, -1 for none. Stores the node's shell
  // folder for its children's lookups.
  int ShareOverlayIndex(TTreeNode* node);
  std::uint32_t DriveMask() const { return drive_mask_; }
  // Serial seen when the drive's node got its caption: 0 never, -1 unreadable. 'A' to 'Z'.
  std::int32_t VolumeSerialSeen(char letter) const;
  // The last selected path on a drive ('A' to 'Z').
  const std::string& LastPath(char letter) const;
  const std::vector<std::string>& DroppedFiles() const { return dropped_files_; }

  // -- Events
  // For each candidate folder and drive root; setting `add` false drops it.
  Handler<void(const std::string& path, bool& add)> OnAddDir;
  // After a node's entry has been freed, as the node goes.
  Handler<void(TTreeNode* node)> OnDeleteItem;
  // After the node's icons were set; may change them.
  Handler<void(TTreeNode* node)> OnGetIcon;
  // Replaces the file-system search: fills `rec` and sets `result` 0 while it has entries.
  Handler<void(const std::string& path, TDirRec& rec, int& result, bool first)> OnFindDir;
  // Files dropped on a node: the point in client pixels, the node's path, the full names.
  Handler<void(int x, int y, const std::string& drop_dir,
                     const std::vector<std::string>& files, TShiftState shift)>
      OnDropFiles;
  // A click on a node whose medium is unchanged.
  Handler<void()> OnClick;

  bool Reflected(UINT message, WPARAM w_param, LPARAM l_param, LRESULT& result) override;

 protected:
  bool CanExpand(TTreeNode* node) override;
  void Deleted(TTreeNode* node) override;
  void SelectionChanged(TTreeNode* node) override;
  LRESULT WndProc(UINT message, WPARAM w_param, LPARAM l_param) override;
  void HandleDestroyed() override;

 private:
  friend struct DirTreeOwnerHook;

  // Entries, icons and the selection (dir_tree.cc).
  static int Index(char letter);
  TDirEntry* Entry(const TTreeNode* node) const;
  static std::unique_ptr<TDirEntry> NewEntry(const std::string& path, void* data);
  void AttachEntry(TTreeNode* node, const std::string& path, void* data);
  void AttachEntry(TTreeNode* node, std::unique_ptr<TDirEntry> entry);
  int SelectedIcon(int icon, const std::string& path) const;
  void SetNodeIcons(TTreeNode* node, int icon);
  void SetOverlay(TTreeNode* node, int overlay);
  TTreeNode* AddPlaceholder(TTreeNode* node);
  void Change(TTreeNode* node);
  void Click();
  void DropVanished(HTREEITEM item);

  // Drives, media and the owner watch (dir_tree_drives.cc).
  std::uint32_t GetDriveMask() const;
  TTreeNode* AddDriveNode(const std::string& root);
  TTreeNode* InsertDriveNode(const std::string& root);
  void GiveDriveButton(TTreeNode* node, const std::string& root);
  void ClearNodes();
  void RefreshDriveNode(TTreeNode* drive, char letter, std::int32_t serial);
  TTreeNode* CheckDriveMedia(TTreeNode* node);
  void DeviceChanged();
  void StartOwnerWatch();
  void EndOwnerWatch();

  // Folders (dir_tree_folders.cc).
  bool AcceptFolder(const std::string& path);
  // Lists the node's folder; `accepted` is called for every accepted subfolder and stops the
  // listing by returning false.
  void ListFolder(TTreeNode* node, FunctionRef<bool(const TDirRec&)> accepted);
  bool HasAcceptedSubfolder(TTreeNode* node);
  void AddFolderNode(TTreeNode* parent, const std::string& path, void* data, DWORD attributes,
                     const std::string& name);
  void ReadChildren(TTreeNode* node);
  void MarkExpandable(TTreeNode* node);
  void DeferProbe(TTreeNode* node);

  // Dropped files and the share overlay (dir_tree_shell.cc).
  void ApplyAcceptDropFiles();
  void DropFiles(HDROP drop);
  void ApplyShareOverlay(TTreeNode* first);

  std::unordered_map<const TTreeNode*, std::unique_ptr<TDirEntry>> entries_;
  TImageList system_images_;
  std::array<std::string, 26> last_paths_;
  std::array<std::int32_t, 26> volume_serials_ = {};
  int open_folder_icon_ = 0;
  int folder_icon_ = 0;
  bool read_on_start_ = true;
  int change_lock_ = 0;
  TDirTypes dir_types_ = {dtNormal, dtAll};
  bool go_below_recycle_bin_ = false;
  bool fast_load_ = false;
  std::string windows_directory_;
  std::string initial_directory_;
  std::uint32_t drive_mask_ = 0;
  TDriveTypes drive_types_ = kAllDriveTypes;
  IShellFolder* drives_folder_ = nullptr;
  bool show_share_overlay_ = false;
  bool accept_drop_files_ = false;
  std::vector<std::string> dropped_files_;
  HWND owner_window_ = nullptr;
  bool loading_ = true;
  bool destroying_ = false;
};

}  // namespace vantrell
