/*
 * Runs TDirTree against real folders: a small hierarchy is made below the temporary folder, the
 * tree selects, opens, filters and rereads it, and its nodes are compared with what is on disk.
 * The test class joins that hierarchy to a tree on a form and records the selection reports and,
 * on request, the folders listed. Each test calls Loaded before it uses the tree, and those that
 * depend on messages or item positions also show the form. Stored paths are upper case while
 * captions keep the spelling on disk, so expectations differ in case. Several tests need the
 * temporary folder on drive C.
 */
#include "ui/dir_tree.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <dbt.h>
#include <shlobj.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/util/ansi_case.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

// A folder hierarchy below the temporary folder, removed at the end:
//   apps\  Data\inner\  zeta\  hidden\ (hidden)  system\ (system)  RECYCLED\sub\  file.txt
class FolderFixture {
 public:
  FolderFixture() {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temp, temp);
    static int counter = 0;
    // The process id keeps parallel runs apart and the counter the fixtures of one run: process
    // 123456 starts with "dt3456-1\". The trailing backslash matters, since Path and RemoveTree
    // simply append names.
    root_ = std::string(temp) + "dt" + std::to_string(GetCurrentProcessId() % 10000) + "-" +
            std::to_string(++counter) + "\\";
    CreateDirectoryA(root_.c_str(), nullptr);
    // CreateDirectoryA makes one level at a time, so a parent has to stand before its subfolder in
    // this list.
    for (const char* name : {"zeta", "apps", "Data", "Data\\inner", "hidden", "system",
                             "RECYCLED", "RECYCLED\\sub"}) {
      CreateDirectoryA(Path(name).c_str(), nullptr);
    }
    SetFileAttributesA(Path("hidden").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA(Path("system").c_str(), FILE_ATTRIBUTE_SYSTEM);
    HANDLE file = CreateFileA(Path("file.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                              nullptr);
    CloseHandle(file);
  }
  ~FolderFixture() { RemoveTree(std::wstring(root_.begin(), root_.end())); }
  FolderFixture(const FolderFixture&) = delete;
  FolderFixture& operator=(const FolderFixture&) = delete;

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& name) const { return root_ + name; }
  // The path as the tree stores it.
  std::string Stored(const std::string& name = "") const {
    // The root already ends in a backslash, so only a name gets one added: "Data" below
    // "C:\Temp\dt3456-1\" becomes "C:\TEMP\DT3456-1\DATA\".
    return AnsiUpperCase(root_ + name + (name.empty() ? "" : "\\"));
  }

  // Wide calls: the fixture also removes folders whose paths exceed what the ANSI calls take.
  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        // In a do-while loop, continue goes to the condition, so the search still moves on to the
        // next entry.
        if (name == L"." || name == L"..") continue;
        const std::wstring path = folder + name;
        // A read-only entry could not be deleted. The tests below use the attributes the search
        // returned, which this call does not alter.
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A directory link is removed as a link and never entered: going through it would delete
        // the target's contents, and the loop link of one test leads back to its own parent.
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
            !(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
          RemoveTree(path + L"\\");
        } else if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryW(path.c_str());
        } else {
          DeleteFileW(path.c_str());
        }
      } while (FindNextFileW(find, &data));
      // Closed before the folder is removed, because an open search keeps a handle on it.
      FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
  }

 private:
  std::string root_;
};

class DirTreeTest : public FormTest {
 protected:
  DirTreeTest() : tree(form, 21) {
    tree.SetBounds(7, 7, 400, 280);
    // Each report is kept as a copy of the path, so that it can still be compared after its node
    // is gone.
    tree.OnChange = [this](TTreeNode* node) {
      const TDirEntry* entry = tree.EntryOf(node);
      changes.push_back(entry ? entry->Path : "<none>");
    };
  }

  // Lists folders through the file system, noting each folder that is listed.
  void CountListings() {
    // Setting the handler replaces the tree's own search in ListFolder, and makes AddFolderNode
    // look up captions on disk. The handler must fill the same record: attributes, name and
    // result. The search handle stays in the record, and ListFolder closes it.
    tree.OnFindDir = [this](const std::string& path, TDirRec& rec, int& result, bool first) {
      if (first) {
        listed.push_back(path);
        rec.FindHandle = FindFirstFileA((path + "*.*").c_str(), &rec.FindData);
        // Zero lets the listing go on and anything else ends it; 2 and 18 are the system's codes
        // for "file not found" and "no more files".
        result = rec.FindHandle == INVALID_HANDLE_VALUE ? 2 : 0;
      } else {
        result = FindNextFileA(rec.FindHandle, &rec.FindData) ? 0 : 18;
      }
      rec.Attr = rec.FindData.dwFileAttributes;
      rec.Name = rec.FindData.cFileName;
    };
  }

  bool Listed(const std::string& path) const {
    // An exact comparison, so callers pass the upper-case form from Stored.
    return std::find(listed.begin(), listed.end(), path) != listed.end();
  }

  // Captions of the node's children, in order.
  std::vector<std::string> Children(TTreeNode* node) const {
    std::vector<std::string> texts;
    for (TTreeNode* child = node->GetFirstChild(); child; child = child->GetNextSibling()) {
      texts.push_back(child->Text());
    }
    return texts;
  }

  std::vector<std::string> TopLevelPaths() const {
    std::vector<std::string> paths;
    for (TTreeNode* node = tree.GetFirstNode(); node; node = node->GetNextSibling()) {
      const TDirEntry* entry = tree.EntryOf(node);
      // A placeholder is a node without an entry.
      paths.push_back(entry ? entry->Path : "<placeholder>");
    }
    return paths;
  }

  // Selects and opens the fixture's root; returns its node.
  TTreeNode* OpenRoot() {
    // Selecting reads the folders above the root but not the root itself; it is the Expand below
    // that lists its children. The node is null when a filter hides a folder on the way.
    tree.SelectPath(folders.Root());
    TTreeNode* node = tree.FindNodeByPath(folders.Root());
    if (node) node->Expand(false);
    return node;
  }

  // Declared before the tree, so the folders are removed only after the tree has been destroyed.
  FolderFixture folders;
  TDirTree tree;
  std::vector<std::string> changes;
  std::vector<std::string> listed;
};

TEST_F(DirTreeTest, DrivesAreTheTopLevel) {
  tree.Loaded();
  ShowForm();
  std::vector<std::string> paths = TopLevelPaths();
  ASSERT_FALSE(paths.empty());
  EXPECT_EQ(paths.front(), "C:\\");
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  TTreeNode* c = tree.FindNodeByPath("c:\\");
  ASSERT_NE(c, nullptr);
  // Only the letter part is checked, as the rest of the caption depends on the machine.
  EXPECT_NE(c->Text().find("(C:)"), std::string::npos) << c->Text();
  EXPECT_TRUE(tree.CanBeExpanded(c));
  // Bit 0 is drive A, so C is bit 2: 1 << 2 is 4.
  EXPECT_EQ(tree.DriveMask() & 0x4u, 0x4u);
}

TEST_F(DirTreeTest, SelectPathReadsOnlyTheChain) {
  CountListings();
  tree.Loaded();
  // Loading may list folders too; only what the selection lists is of interest.
  listed.clear();
  // Lower case on purpose: the path has to match whatever its case, while the caption below must
  // still read "Data".
  tree.SelectPath(folders.Path("data"));
  EXPECT_EQ(tree.SelectedPath(), folders.Stored("Data"));
  EXPECT_TRUE(Listed(folders.Stored())) << "the parent of the chosen folder";
  EXPECT_TRUE(Listed("C:\\"));
  for (const char* name : {"Data", "apps", "zeta", "Data\\inner"}) {
    EXPECT_FALSE(Listed(folders.Stored(name))) << name << " was read before anyone opened it";
  }
  TTreeNode* data = tree.Selected();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->Text(), "Data") << "the name as stored on disk";
  data->Expand(false);
  EXPECT_TRUE(Listed(folders.Stored("Data")));
  EXPECT_EQ(Children(data), std::vector<std::string>{"inner"});
  EXPECT_FALSE(Listed(folders.Stored("Data\\inner"))) << "its button is probed when shown";
  // This call runs the deferred probe. It lists inner, finds no subfolder and answers no, so the
  // check that inner was not listed has to stand before it.
  EXPECT_FALSE(tree.CanBeExpanded(data->GetFirstChild()));
  EXPECT_TRUE(Listed(folders.Stored("Data\\inner")));
}

TEST_F(DirTreeTest, FolderFilters) {
  struct Case {
    const char* name;
    TDirTypes types;
    bool below_bin;
    std::vector<std::string> children;
    bool bin_opens;
  };
  // RECYCLED itself shows up in each case; the setting decides about its subfolder "sub". With
  // that refused the probe finds nothing, and the bin cannot be opened. The names are in the order
  // of their upper-case form, which puts "Data" between "apps" and "hidden".
  const Case cases[] = {
      {"every folder", {dtNormal, dtAll}, false,
       {"apps", "Data", "hidden", "RECYCLED", "system", "zeta"}, false},
      {"picker's kinds", {dtArchive, dtNormal}, false, {"apps", "Data", "RECYCLED", "zeta"}, false},
      {"below the bin", {dtArchive, dtNormal}, true, {"apps", "Data", "RECYCLED", "zeta"}, true},
  };
  tree.Loaded();
  for (const Case& c : cases) {
    tree.SetGoBelowRecycleBin(c.below_bin);
    tree.SetDirTypes(c.types);
    TTreeNode* root = OpenRoot();
    ASSERT_NE(root, nullptr) << c.name;
    EXPECT_EQ(Children(root), c.children) << c.name;
    if (TTreeNode* bin = tree.FindNodeByPath(folders.Path("recycled"))) {
      EXPECT_EQ(tree.CanBeExpanded(bin), c.bin_opens) << c.name;
    }
  }
  // With no kinds at all not even the way to the fixture is listed.
  tree.SetDirTypes({});
  // Nothing is selected again before this check, so SetDirTypes itself has to bring the existing
  // nodes into line with the filter.
  EXPECT_EQ(tree.FindNodeByPath(folders.Root()), nullptr);
  EXPECT_FALSE(tree.CanBeExpanded(tree.FindNodeByPath("C:\\")));
}

TEST_F(DirTreeTest, VanishedFolders) {
  tree.Loaded();
  ShowForm();
  TTreeNode* root = OpenRoot();
  ASSERT_NE(root, nullptr);
  ASSERT_TRUE(tree.CanBeExpanded(tree.FindNodeByPath(folders.Path("Data"))));
  // The inner folder goes first, since RemoveDirectoryA takes only empty folders.
  ASSERT_TRUE(RemoveDirectoryA(folders.Path("Data\\inner").c_str()));
  ASSERT_TRUE(RemoveDirectoryA(folders.Path("Data").c_str()));

  // Opening a folder that went since it was listed takes its node away.
  tree.FindNodeByPath(folders.Path("Data"))->Expand(false);
  // CanExpand refuses the opening and merely posts a message to drop the node, so the node is
  // still there until that message has been handled.
  Settle();
  EXPECT_EQ(tree.FindNodeByPath(folders.Path("Data")), nullptr);

  // The parent opened again shows what is there now.
  ASSERT_TRUE(RemoveDirectoryA(folders.Path("zeta").c_str()));
  // Removing and creating subfolders changes the write time of the root, which CanExpand compares
  // with the stamp of the last read.
  ASSERT_TRUE(CreateDirectoryA(folders.Path("new").c_str(), nullptr));
  root = tree.FindNodeByPath(folders.Root());
  // The comparison takes place at an opening, so the node has to be closed before it can be
  // expanded again.
  root->Collapse(false);
  root->Expand(false);
  EXPECT_EQ(Children(root), (std::vector<std::string>{"apps", "hidden", "new", "RECYCLED", "system"}));
}

// Selecting a node whose parent is closed makes the tree view open the parent itself, while it
// holds the node it selects; the parent changed on disk since it was read.
TEST_F(DirTreeTest, SelectionOpensAChangedFolderKeepingItsNodes) {
  tree.Loaded();
  ShowForm();
  TTreeNode* root = OpenRoot();
  ASSERT_NE(root, nullptr);
  // Closed, so that selecting a child forces the tree view to open it.
  root->Collapse(false);
  ASSERT_TRUE(CreateDirectoryA(folders.Path("new").c_str(), nullptr));
  // FindNodeByPath searches the nodes that exist and reads nothing, so this is a node from before
  // the change on disk.
  TTreeNode* data = tree.FindNodeByPath(folders.Path("Data"));
  ASSERT_NE(data, nullptr);
  changes.clear();
  // Reading the parent again here would delete the very node being selected. CanExpand therefore
  // keeps the children while the control itself is opening their parent, and "new" stays unseen
  // for now.
  tree.SetSelected(data);
  EXPECT_EQ(tree.SelectedPath(), folders.Stored("Data"));
  EXPECT_EQ(changes, std::vector<std::string>{folders.Stored("Data")});
  EXPECT_TRUE(root->Expanded());

  // The next opening reads what is there now.
  root->Collapse(false);
  // The skipped read left the old stamp in place, so this opening still notices the difference.
  root->Expand(false);
  EXPECT_EQ(Children(root),
            (std::vector<std::string>{"apps", "Data", "hidden", "new", "RECYCLED", "system", "zeta"}));
}

TEST_F(DirTreeTest, SelectPathEdges) {
  tree.Loaded();
  tree.SelectPath(folders.Path("apps"));
  const std::string apps = tree.SelectedPath();
  tree.SelectPath("?");
  EXPECT_EQ(tree.SelectedPath(), apps) << "? changes nothing";
  tree.SetDirTypes({dtArchive, dtNormal});
  // The folder exists, so the fallback to the current drive does not apply; the walk finds no node
  // for the last level and returns without selecting.
  tree.SelectPath(folders.Path("hidden"));
  EXPECT_EQ(tree.SelectedPath(), apps) << "a filtered level ends the walk";
  // A path that does not exist falls back to the root of the current drive, not to the nearest
  // folder that does.
  tree.SelectPath(folders.Path("missing\\deeper"));
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  // Clearing bit 0x20 makes a letter upper case: 'c' is 0x63 and becomes 0x43, 'C'.
  EXPECT_EQ(tree.SelectedPath(), std::string(1, current[0] & ~0x20) + ":\\");
  // The result is the same whether or not the share can be reached: a missing path falls back to
  // the current drive, and an existing one matches no top-level node, which leaves that drive
  // selected.
  tree.SelectPath("\\\\server\\share");
  EXPECT_EQ(tree.SelectedPath(), std::string(1, current[0] & ~0x20) + ":\\");
  // An empty path stands for the whole current directory, not just its drive.
  tree.SelectPath("");
  EXPECT_EQ(tree.SelectedPath(), AnsiUpperCase(std::string(current) + "\\"));
}

TEST_F(DirTreeTest, AwkwardNames) {
  // A name of 255 characters (its path is longer than the ANSI calls take), a name in the
  // ANSI code page, and a deep chain up to the path limit.
  const std::string long_name(255, 'n');
  const std::wstring wide_root(folders.Root().begin(), folders.Root().end());
  ASSERT_TRUE(CreateDirectoryW((wide_root + std::wstring(long_name.begin(), long_name.end())).c_str(), nullptr));
  const std::string accented = "caf\xe9 \xc4rger";
  ASSERT_TRUE(CreateDirectoryA(folders.Path(accented).c_str(), nullptr));
  std::string deep = folders.Path("apps");
  // Each pass adds 6 characters. A path of 247 still gets through, as 247 + 12 is 259, and grows
  // to 253; the next test stops there.
  while (deep.size() + 12 < MAX_PATH) {
    deep += "\\level";
    CreateDirectoryA(deep.c_str(), nullptr);
  }
  tree.Loaded();
  ShowForm();
  TTreeNode* root = OpenRoot();
  ASSERT_NE(root, nullptr);
  std::vector<std::string> children = Children(root);
  EXPECT_NE(std::find(children.begin(), children.end(), long_name), children.end());
  EXPECT_NE(std::find(children.begin(), children.end(), accented), children.end());

  TTreeNode* longest = tree.FindNodeByPath(folders.Path(long_name));
  ASSERT_NE(longest, nullptr);
  // No expectation follows, because PathExists may fail for a path this long and the node is then
  // dropped. The selections below show that the tree still works afterwards.
  longest->Expand(false);
  Settle();

  // The case is swapped both ways, also in the accented letters, so matching must follow the ANSI
  // code page and not only A to Z.
  tree.SelectPath(folders.Path("CAF\xc9 \xe4RGER"));
  EXPECT_EQ(tree.SelectedPath(), folders.Stored(accented));
  tree.SelectPath(deep);
  EXPECT_EQ(tree.SelectedPath(), AnsiUpperCase(deep + "\\"));
  tree.Selected()->Expand(true);
  Settle();
}

TEST_F(DirTreeTest, LinkLoopOpensOneLevelAtATime) {
  const std::string link = folders.Path("apps\\loop");
  // Looked up at run time: the headers of the target system predate directory links.
  using CreateLink = BOOLEAN(WINAPI*)(LPCSTR, LPCSTR, DWORD);
  // The detour through void* avoids the warning some compilers give for a cast between unlike
  // function types.
  auto create_link = reinterpret_cast<CreateLink>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32"), "CreateSymbolicLinkA")));
  // The 1 asks for a link to a directory. A link that was created may still not be followed, so
  // the path through it is tried as well: "loop" leads to apps, which makes "loop\loop" exist.
  if (!create_link || !create_link(link.c_str(), folders.Path("apps").c_str(), 1) ||
      GetFileAttributesA((link + "\\loop").c_str()) == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no directory links here";
  }
  tree.Loaded();
  ShowForm();
  tree.SelectPath(folders.Path("apps"));
  TTreeNode* node = tree.Selected();
  int levels = 0;
  // CanBeExpanded probes one level and Expand reads it. Each level lengthens the path by the 5
  // characters of "loop\", so a limit of 260 is reached after at most 52 levels, well below 100.
  while (node && tree.CanBeExpanded(node) && levels < 100) {
    node->Expand(false);
    node = node->GetFirstChild();
    ++levels;
  }
  EXPECT_LT(levels, 100) << "the path limit ends the loop";
}

TEST_F(DirTreeTest, DeviceArrivalAndRemoval) {
  tree.Loaded();
  ShowForm();
  bool form_saw_it = false;
  form.OnMessage = [&](UINT message, WPARAM, LPARAM, LRESULT&) {
    if (message == WM_DEVICECHANGE) form_saw_it = true;
    return false;
  };
  // Q is bit 16 of the mask. The check stands before the definition, so that a drive in real use
  // is not covered up and later removed.
  ASSERT_EQ(GetLogicalDrives() & (1u << ('Q' - 'A')), 0u) << "drive Q is taken";
  // Makes the fixture's root appear as drive Q, so that a drive can come and go without hardware.
  ASSERT_TRUE(DefineDosDeviceA(0, "Q:", folders.Root().c_str()));
  changes.clear();
  // SendMessageA returns once the message has been handled, so the nodes can be checked right
  // away. No device data is passed: the tree has to find out for itself which drives there are.
  EXPECT_EQ(SendMessageA(form.Handle(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0), 0);
  std::vector<std::string> paths = TopLevelPaths();
  EXPECT_NE(std::find(paths.begin(), paths.end(), "Q:\\"), paths.end());
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end())) << "in letter order";
  EXPECT_EQ(changes.size(), 1u) << "one report of the selection";

  // The definition goes before the message, because the drive must be missing by the time the tree
  // looks.
  DefineDosDeviceA(DDD_REMOVE_DEFINITION, "Q:", nullptr);
  changes.clear();
  SendMessageA(form.Handle(), WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, 0);
  paths = TopLevelPaths();
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "Q:\\"), paths.end());
  EXPECT_EQ(changes.size(), 1u);

  changes.clear();
  SendMessageA(form.Handle(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0);
  EXPECT_EQ(changes.size(), 1u) << "nothing changed, the selection is reported all the same";
  EXPECT_FALSE(form_saw_it) << "the tree keeps device changes from the form";
}

// A drop as the shell delivers it: DROPFILES, then the names, each ended by a zero, and one
// more zero.
HGLOBAL MakeDrop(POINT point, const std::vector<std::string>& names) {
  // The 1 is the closing zero of the list. "C:\a.txt" takes 8 + 1 bytes, so with that name alone
  // the block is the header plus 10.
  size_t size = sizeof(DROPFILES) + 1;
  for (const std::string& name : names) size += name.size() + 1;
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The names start at this offset from the block's beginning, the same place that drop + 1 points
  // to.
  drop->pFiles = sizeof(DROPFILES);
  drop->pt = point;
  drop->fNC = FALSE;
  drop->fWide = FALSE;
  char* text = reinterpret_cast<char*>(drop + 1);
  for (const std::string& name : names) {
    // Copies the name with its zero. The last zero of the list is never written, as GMEM_ZEROINIT
    // has already cleared the block.
    std::memcpy(text, name.c_str(), name.size() + 1);
    text += name.size() + 1;
  }
  GlobalUnlock(memory);
  // DropFiles releases the block through DragFinish, so a test must not free it after a delivered
  // drop.
  return memory;
}

TEST_F(DirTreeTest, DroppedFiles) {
  tree.SetInitialDirectory(folders.Root());
  tree.Loaded();
  ShowForm();
  OpenRoot();
  TTreeNode* data = tree.FindNodeByPath(folders.Path("Data"));
  ASSERT_NE(data, nullptr);
  RECT rect = {};
  // TRUE asks for the rectangle of the text alone, so its middle is sure to lie on the label.
  ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), data->ItemId(), &rect, TRUE));
  const POINT on_data = {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  // 3 + 300 + 4 makes 307 characters, more than MAX_PATH (260), so a buffer of that fixed size
  // would cut the name. The files need not exist, as only their names are passed on.
  const std::string long_name = "C:\\" + std::string(300, 'f') + ".txt";
  const std::vector<std::string> names = {"C:\\a.txt", "C:\\b c.txt", long_name};

  int calls = 0;
  std::string drop_dir;
  std::vector<std::string> dropped;
  tree.OnDropFiles = [&](int, int, const std::string& dir, const std::vector<std::string>& files,
                         TShiftState) {
    ++calls;
    drop_dir = dir;
    dropped = files;
  };
  struct Case {
    const char* name;
    bool accept;
    POINT point;
    int calls;
  };
  const Case cases[] = {
      {"refused while not accepting", false, on_data, 0},
      {"on the Data node", true, on_data, 1},
  };
  for (const Case& c : cases) {
    calls = 0;
    tree.SetAcceptDropFiles(c.accept);
    SendMessageA(tree.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(c.point, names)), 0);
    EXPECT_EQ(calls, c.calls) << c.name;
  }
  EXPECT_EQ(drop_dir, folders.Stored("Data"));
  EXPECT_EQ(dropped, names) << "full names, the long one uncut";

  // Below the last node: with only the drives shown there is room under them.
  tree.FullCollapse();
  HTREEITEM last = TreeView_GetLastVisible(tree.Handle());
  ASSERT_TRUE(TreeView_GetItemRect(tree.Handle(), last, &rect, FALSE));
  // The point must lie inside the tree; outside it the missing call would prove nothing about
  // empty space.
  ASSERT_LT(rect.bottom + 8, tree.Height() - 8);
  calls = 0;
  SendMessageA(tree.Handle(), WM_DROPFILES,
               reinterpret_cast<WPARAM>(MakeDrop({on_data.x, rect.bottom + 8}, names)), 0);
  EXPECT_EQ(calls, 0) << "a drop on empty space";
  EXPECT_EQ(TreeView_GetDropHilight(tree.Handle()), nullptr) << "the highlight is gone";
}

TEST_F(DirTreeTest, ChangeLockHoldsReportsBack) {
  tree.Loaded();
  tree.SelectPath(folders.Path("apps"));
  changes.clear();
  tree.BeginChange();
  // Two selections under the lock must end in a single report, and that one names the later
  // folder.
  tree.SelectPath(folders.Path("zeta"));
  tree.SelectPath(folders.Path("Data"));
  EXPECT_TRUE(changes.empty());
  tree.EndChange();
  EXPECT_EQ(changes, std::vector<std::string>{folders.Stored("Data")});
  // The folder is remembered per drive, and the letter may be given in lower case.
  EXPECT_EQ(tree.LastPath('c'), folders.Stored("Data"));
}

TEST_F(DirTreeTest, AddDirVetoAndDeletions) {
  int deleted = 0;
  tree.OnDeleteItem = [&](TTreeNode*) { ++deleted; };
  tree.OnAddDir = [](const std::string& path, bool& add) {
    // The comparison heeds case. ListFolder passes the stored upper-case parent followed by the
    // name as it is on disk, so the folder arrives as "...\apps\" in lower case.
    if (path.find("\\apps\\") != std::string::npos || path == "Z:\\") add = false;
  };
  tree.Loaded();
  std::vector<std::string> paths = TopLevelPaths();
  EXPECT_EQ(std::find(paths.begin(), paths.end(), "Z:\\"), paths.end());
  TTreeNode* root = OpenRoot();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(Children(root).front(), "Data");
  // Loading and opening may delete nodes as well, placeholders among them; only those of the
  // reread count.
  deleted = 0;
  tree.RereadNode(root);
  // Without the vetoed apps, five children remain: Data, hidden, RECYCLED, system and zeta.
  EXPECT_GE(deleted, 5) << "every child and nothing of them left behind";
  // RereadNode does not list the children again. It probes for one accepted subfolder and puts a
  // node without an entry in their place until the next opening.
  EXPECT_EQ(tree.EntryOf(root->GetFirstChild()), nullptr) << "a placeholder stands for them";
}

TEST_F(DirTreeTest, ShareOverlaySwitch) {
  tree.Loaded();
  // Opened before the switch, because the overlay pass goes down only into folders whose children
  // have been read.
  OpenRoot();
  tree.SetShowShareOverlay(true);
  TTreeNode* c = tree.FindNodeByPath("C:\\");
  ASSERT_NE(c, nullptr);
  // ShareOverlayIndex leaves the bound folder in the entry even when the drive is not shared.
  EXPECT_NE(tree.EntryOf(c)->ShellFolder, nullptr) << "the drive's folder, for its children";
  EXPECT_EQ(tree.ShareOverlayIndex(tree.FindNodeByPath(folders.Path("apps"))), -1);
  tree.SetShowShareOverlay(false);
  for (TTreeNode* node = tree.GetFirstNode(); node; node = node->GetNextSibling()) {
    // The overlay's number is kept in these state bits, and zero means none.
    EXPECT_EQ(TreeView_GetItemState(tree.Handle(), node->ItemId(), TVIS_OVERLAYMASK), 0u);
  }
}

}  // namespace
}  // namespace vantrell
