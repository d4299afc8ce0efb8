// The components page on the real tree control: the six state images under clicks of both
// buttons and Space, the size line, Back after toggles, and the detail nodes.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using wizard_test::MainWindowTest;
using wizard_test::SampleFields;
using wizard_test::TestHeader;

// Swaps the five characters of the entry m37 and its line end for a real format, so that SizeLine
// gives text the tests can compare. The entry must be there: if find fails it returns npos, and
// replace then throws std::out_of_range.
std::string MessagesWithSizeLine() {
  std::string text = wizard_test::WizardMessages();
  text.replace(text.find("m37\r\n"), 5, "Size %s, %d%% of the free space\r\n");
  return text;
}

// A file item of each data file in `files`.
std::string FileItems(std::initializer_list<uint16_t> files) {
  std::vector<FolderItem> items;
  for (uint16_t f : files) {
    FolderItem item;
    item.Kind = FolderItemKind::File;
    item.DataFile = f;
    items.push_back(item);
  }
  return EncodeFolderContents(items);
}

class ComponentsPageTest : public MainWindowTest {
 protected:
  void SetUp() override {
    TestHeader header;
    header.Fields = SampleFields();
    header.Messages = MessagesWithSizeLine();
    ASSERT_EQ(Open(header), "");
    // A fixed 4 GiB of free space keeps the share in the size line independent of the machine's
    // drive.
    Form().Seams.FreeSpace = [] { return int64_t{1} << 32; };
  }

  struct Spec {
    const char* name;
    bool optional, selected;
    // Zero-based positions in the same specs list: {1} on the first component means that it needs
    // the second.
    std::vector<uint8_t> dependencies;
    std::string contents;  // item stream of the root folder's one child
  };
  // Components (all in the tree, as on the advanced path) and data files of `sizes`.
  void Use(const std::vector<Spec>& specs, const std::vector<uint32_t>& sizes) {
    // Replaces what the opened package brought with hand-made components, each with a root folder
    // that holds one child folder named after it. That extra level is why a file's node sits two
    // levels below its component's node.
    TFormSetup& f = Form();
    f.Script.Components.clear();
    for (const Spec& s : specs) {
      TComponentData c;
      c.Name = s.name;
      c.Description = std::string("About ") + s.name;
      c.Optional = s.optional;
      c.Selected = s.selected;
      c.Dependencies = s.dependencies;
      c.RootFolder = std::make_unique<TComponentFolder>();
      TComponentFolderChild child;
      child.Entry = std::string("C:\\Demo\\") + s.name;
      child.Folder = std::make_unique<TComponentFolder>();
      child.Folder->FolderName = child.Entry;
      child.Folder->Contents = s.contents;
      c.RootFolder->Children.push_back(std::move(child));
      f.Script.Components.push_back(std::move(c));
    }
    f.Script.DataFiles = TDataFiles();
    // Names and sizes are matched by position: a file item with DataFile 1 stands for file1.dat
    // and sizes[1].
    for (size_t i = 0; i < sizes.size(); ++i) f.Script.DataFiles.DataFileNames.push_back("file" + std::to_string(i) + ".dat");
    f.Script.DataFiles.DataFileSizes = sizes;
    f.UpdateRequired();
    // The tree comes after the last push_back because each node keeps a pointer to its element of
    // Components, and growing the vector could move them. With false, fixed components get nodes
    // too.
    f.BuildComponentTree(false);
  }

  HWND Tree() { return Form().TreeComponents.Handle(); }

  // The state image of every top-level item, as the control holds it.
  std::vector<int> States() {
    std::vector<int> states;
    // Walks the siblings of the root item, so detail nodes, being children, add nothing to the
    // result.
    for (HTREEITEM item = TreeView_GetRoot(Tree()); item; item = TreeView_GetNextSibling(Tree(), item)) {
      TVITEMA tv = {};
      tv.mask = TVIF_STATE | TVIF_HANDLE;
      tv.hItem = item;
      tv.stateMask = TVIS_STATEIMAGEMASK;
      SendMessageA(Tree(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&tv));
      // The state image number lies in bits 12 to 15 of the state. In these tests 1 is an unticked
      // optional component, 2 a ticked one, 3 an unticked fixed one, and 4 one that is ticked and
      // cannot be unticked.
      states.push_back(static_cast<int>((tv.state & TVIS_STATEIMAGEMASK) >> 12));
    }
    return states;
  }

  // Gives null for an index past the last top-level item.
  HTREEITEM Item(int index) {
    HTREEITEM item = TreeView_GetRoot(Tree());
    while (index-- > 0 && item) item = TreeView_GetNextSibling(Tree(), item);
    return item;
  }

  // A point on the state image of top-level item `index`, found by the control's hit test.
  POINT StateImagePoint(int index) {
    // The message takes the item in the first bytes of the rectangle it fills.
    RECT rect = {};
    const HTREEITEM item = Item(index);
    std::memcpy(&rect, &item, sizeof item);
    // TRUE asks for the rectangle of the text alone. The state image lies to its left, so the scan
    // below can stop at rect.left.
    SendMessageA(Tree(), TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect));
    for (int x = 0; x < rect.left; ++x) {
      TVHITTESTINFO hit = {};
      hit.pt = {x, (rect.top + rect.bottom) / 2};
      SendMessageA(Tree(), TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
      if (hit.flags & TVHT_ONITEMSTATEICON) return hit.pt;
    }
    ADD_FAILURE() << "no state image at item " << index;
    return {0, 0};
  }

  enum class Action { kLeft, kRight, kSpace };
  // Plays one user action through the message queue, so that it passes through the control and its
  // event routing and not straight into the page's handlers.
  void Do(Action action, int index) {
    if (action == Action::kSpace) {
      // The key handler toggles the selected node, while the mouse handler toggles the node under
      // the pointer, so Space needs the selection set first.
      TreeView_SelectItem(Tree(), Item(index));
      Form().TreeComponents.SetFocus();
      // In the last parameter the low word is the repeat count, 1, and the next byte the scan
      // code. The key-up adds the two top bits, for a key that was down and is now released.
      PostMessageA(Tree(), WM_KEYDOWN, VK_SPACE, 0x00390001);
      PostMessageA(Tree(), WM_KEYUP, VK_SPACE, 0xC0390001);
    } else {
      POINT p = StateImagePoint(index);
      bool left = action == Action::kLeft;
      // Press and release are both queued before Settle, so a control that waits for the release
      // while handling the press finds it there.
      PostMessageA(Tree(), left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON,
                   MAKELPARAM(p.x, p.y));
      PostMessageA(Tree(), left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, MAKELPARAM(p.x, p.y));
    }
    Settle(120);
  }
};

TEST_F(ComponentsPageTest, StateImagesFollowClicksAndSpace) {
  // Base depends on Core; Addon depends on Fixed.
  Use({{"Base", true, true, {1}, ""},
       {"Core", true, false, {}, ""},
       {"Fixed", false, false, {}, ""},
       {"Always", false, true, {}, ""},
       {"Addon", true, false, {2}, ""}},
      {});
  TFormSetup& f = Form();
  f.BtnAdvanced.Click();  // folders, then file types or components
  while (f.Page != TFormSetup::TWizardPage::kComponents) f.BtnProceed.Click();
  // Core has no tick of its own but Base requires it, hence 4. Fixed shows 3 because Addon, which
  // needs it, is not ticked yet.
  ASSERT_EQ(States(), (std::vector<int>{2, 4, 3, 4, 1}));

  // The steps build on each other: each one starts from the states the previous one left, so they
  // cannot be reordered or run alone.
  struct Step {
    const char* name;
    Action action;
    int item;
    std::vector<int> states;
  };
  // Unticking Base in the seventh step drops Core from 4 to 1, as being required never set Core's
  // own tick. After Core is ticked by itself it shows 2, and ticking Base again turns that into 4.
  const Step steps[] = {
      {"left click ticks an optional component and requires its dependency", Action::kLeft, 4, {2, 4, 4, 4, 2}},
      {"a required optional component cannot be unticked", Action::kLeft, 1, {2, 4, 4, 4, 2}},
      {"a required fixed component cannot be unticked", Action::kRight, 2, {2, 4, 4, 4, 2}},
      {"right click unticks like a left click", Action::kRight, 4, {2, 4, 3, 4, 1}},
      {"a fixed component cannot be ticked", Action::kLeft, 2, {2, 4, 3, 4, 1}},
      {"a fixed ticked component stays", Action::kSpace, 3, {2, 4, 3, 4, 1}},
      {"Space unticks; the dependency falls back to its own tick", Action::kSpace, 0, {1, 1, 3, 4, 1}},
      {"Space on the dependency ticks it", Action::kSpace, 1, {1, 2, 3, 4, 1}},
      {"left click on the first ticks it and requires the ticked dependency", Action::kLeft, 0, {2, 4, 3, 4, 1}},
  };
  for (const Step& s : steps) {
    Do(s.action, s.item);
    EXPECT_EQ(States(), s.states) << s.name;
  }
}

TEST_F(ComponentsPageTest, SpaceOnADetailNodeChangesNothing) {
  Use({{"Base", true, true, {}, FileItems({0})}}, {10});
  TFormSetup& f = Form();
  f.BtnComponents.Click();
  f.CheckComponentsDetail.SetChecked(true);
  // Component, then folder, then file. The lower two exist because ticking the box expanded the
  // tree, and FillDetailNode adds the children of a folder when it is opened.
  TTreeNode* file = f.TreeComponents.GetFirstNode()->GetFirstChild()->GetFirstChild();
  ASSERT_NE(file, nullptr);
  f.TreeComponents.SetSelected(file);
  WORD key = VK_SPACE;
  // The handler is called directly to see the key it hands back: it is zeroed even though
  // ToggleComponentNode turns away a node that has a parent.
  f.TreeComponentsKeyDown(key);
  EXPECT_EQ(key, 0) << "consumed";
  EXPECT_TRUE(f.Script.Components[0].Selected);
  EXPECT_EQ(f.MemoComponent.Text(), "About Base") << "a file node shows its component's description";
}

TEST_F(ComponentsPageTest, SizeLineUnitsAndTheFreeSpaceShare) {
  // The first two cases sit on either side of the unit limit: 1048576 bytes are still kB, 1048577
  // are MB. Of 16 MiB the latter is 6.25%, shown as 6. In the 4 GiB case the sum is two bytes
  // short of half of 16 GiB and shows 50%, so the share is rounded and not cut.
  struct Case {
    const char* name;
    std::vector<uint32_t> sizes;
    int64_t free;
    std::string line;
  } const cases[] = {
      {"exactly 1 MiB is kB", {1048576}, int64_t{1} << 32, "Size 1024.00 kB, 0% of the free space"},
      {"one byte more is MB", {1048575, 2}, 1 << 24, "Size 1.00 MB, 6% of the free space"},
      {"a GiB and a byte is GB", {1073741824, 1}, int64_t{1} << 32, "Size 1.00 GB, 25% of the free space"},
      {"over 4 GiB in 64 bits", {0xFFFFFFFFu, 0xFFFFFFFFu}, int64_t{1} << 34, "Size 8.00 GB, 50% of the free space"},
      {"free space unknown", {1024}, -1, "Size 1.00 kB, 0% of the free space"},
      {"few free bytes", {10}, 50, "Size 0.01 kB, 20% of the free space"},
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> files;
    std::string items;
    for (size_t i = 0; i < c.sizes.size(); ++i) items += FileItems({static_cast<uint16_t>(i)});
    // A shortcut item between the files is skipped whole.
    FolderItem shortcut;
    shortcut.Kind = FolderItemKind::Shortcut;
    shortcut.Name = "link";
    // The shortcut goes in front of the file items, so their sizes are found only if the reader
    // steps over the whole shortcut first.
    items = EncodeFolderContents({shortcut}) + items;
    // Off lists file 0 as well but is not ticked, so its bytes must stay out of the sum.
    Use({{"Base", true, true, {}, items}, {"Off", true, false, {}, FileItems({0})}}, c.sizes);
    int64_t free = c.free;
    Form().Seams.FreeSpace = [free] { return free; };
    EXPECT_EQ(Form().SizeLine(), c.line) << c.name;
  }
  // The real drive: a figure and a share, whatever the drive holds.
  Form().Seams.FreeSpace = nullptr;
  // The share depends on the machine, so only the beginning is compared. The 10 bytes are still
  // those of the last case.
  EXPECT_EQ(Form().SizeLine().rfind("Size 0.01 kB, ", 0), 0u);
}

TEST_F(ComponentsPageTest, TogglesUpdateTheSizeLineAndBackRestoresTheEntryTicks) {
  Use({{"Base", true, true, {}, FileItems({0})}, {"Extra", true, false, {}, FileItems({1})}}, {2048, 1024});
  TFormSetup& f = Form();
  // Rebuilt with optional components only. Both are optional, so the item numbers used below stay
  // the same.
  f.BuildComponentTree(true);
  f.BtnComponents.Click();
  EXPECT_EQ(f.LabelLicense.Caption(), "Size 2.00 kB, 0% of the free space");
  Do(Action::kLeft, 1);
  EXPECT_EQ(f.LabelLicense.Caption(), "Size 3.00 kB, 0% of the free space");
  Do(Action::kRight, 0);
  Do(Action::kSpace, 0);
  Do(Action::kSpace, 0);
  // Base was unticked by the right click, ticked by the first Space and unticked by the second.
  // Extra keeps its tick from the left click, which leaves its 1024 bytes.
  EXPECT_EQ(States(), (std::vector<int>{1, 2}));
  EXPECT_EQ(f.SelectedBytes, 1024);
  f.BtnBack.Click();
  EXPECT_TRUE(f.Script.Components[0].Selected);
  EXPECT_FALSE(f.Script.Components[1].Selected);
  EXPECT_EQ(States(), (std::vector<int>{2, 1})) << "the tree shows the restored ticks";
  // Proceed keeps the ticks (no licence: the installation starts).
  f.BtnComponents.Click();
  Do(Action::kLeft, 1);
  f.BtnProceed.Click();
  EXPECT_TRUE(f.Script.Components[1].Selected);
}

TEST_F(ComponentsPageTest, DetailNodesOfFoldersFilesShortcutsAndAddresses) {
  FolderItem file, shortcut, url, other;
  file.Kind = FolderItemKind::File;
  file.DataFile = 1;
  shortcut.Kind = FolderItemKind::Shortcut;
  // The node of a shortcut shows the name of its data file, file0.dat, and not the item's own
  // name, Start.
  shortcut.DataFile = 0;
  shortcut.Name = "Start";
  url.Kind = FolderItemKind::Url;
  url.URL = "https://www.mirelda.example/";
  url.Name = "Mirelda online";
  // An item of this kind gets no node, so it is missing from the expected list below.
  other.KindByte = 0x10;
  Use({{"Base", true, true, {}, EncodeFolderContents({file, shortcut, url, other})}, {"Empty", true, false, {}, ""}},
      {5, 6});
  TFormSetup& f = Form();
  TComponentFolderChild docs;
  docs.Entry = "Docs";
  docs.Folder = std::make_unique<TComponentFolder>();
  docs.Folder->Contents = FileItems({0});
  // Added after Use has built the tree, which still works because the detail nodes are read from
  // the folders when the box is first ticked.
  f.Script.Components[0].RootFolder->Children[0].Folder->Children.push_back(std::move(docs));
  // With neither child folders nor contents, BuildDetailNodes passes this component over and it
  // never opens.
  f.Script.Components[1].RootFolder->Children.clear();
  f.BtnAdvanced.Click();
  while (f.Page != TFormSetup::TWizardPage::kComponents) f.BtnProceed.Click();
  EXPECT_FALSE(f.DetailNodesBuilt) << "the box was unticked already: no change, no handler";
  EXPECT_EQ(f.TreeComponents.Count(), 2);

  f.CheckComponentsDetail.SetChecked(true);
  EXPECT_TRUE(f.TreeComponents.ShowRoot());
  // Every node with its text and pictures, depth first.
  std::vector<std::string> seen;
  std::function<void(TTreeNode*, int)> walk = [&](TTreeNode* node, int depth) {
    for (; node; node = node->GetNextSibling()) {
      seen.push_back(std::string(depth * 2, ' ') + node->Text() + " " + std::to_string(node->ImageIndex()) + "/" +
                     std::to_string(node->SelectedIndex()) + (node->Expanded() ? " open" : ""));
      walk(node->GetFirstChild(), depth + 1);
    }
  };
  walk(f.TreeComponents.GetFirstNode(), 0);
  // Subfolders come before the items of a folder, so Docs precedes file1.dat although it was added
  // last. The items keep the order of their stream.
  EXPECT_EQ(seen, (std::vector<std::string>{"Base 0/0 open", "  C:\\Demo\\Base 1/2 open", "    Docs 1/2 open",
                                            "      file0.dat 3/3", "    file1.dat 3/3", "    file0.dat 4/4",
                                            "    Mirelda online 5/5", "Empty 0/0"}));
  f.CheckComponentsDetail.SetChecked(false);
  EXPECT_FALSE(f.TreeComponents.ShowRoot());
  EXPECT_FALSE(f.TreeComponents.GetFirstNode()->Expanded());
  // Back on the advanced path: optional components only, detail nodes to be built again.
  f.BtnBack.Click();
  // BuildComponentTree resets the flag with the new nodes. Left set, it would keep the next tick
  // of the box from building their details.
  EXPECT_FALSE(f.DetailNodesBuilt);
  EXPECT_TRUE(f.UnfilledDetailNodes.empty()) << "the old nodes are forgotten";
}

}  // namespace
}  // namespace vantrell
