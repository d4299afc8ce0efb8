#include "ui/tree_view.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/image_list.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

// A 16 × 16 picture of one colour.
HBITMAP SolidBitmap(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HDC dc = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 16, 16};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return bitmap;
}

TImageList SolidList(const std::vector<COLORREF>& colours) {
  TImageList list(16, 16);
  for (COLORREF colour : colours) {
    HBITMAP bitmap = SolidBitmap(colour);
    list.AddMasked(bitmap, RGB(255, 0, 255));
    DeleteObject(bitmap);
  }
  return list;
}

TEST(ImageListTest, PicturesOfOneSize) {
  TImageList list = SolidList({RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255)});
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(list.Width(), 16);
  EXPECT_EQ(list.Height(), 16);
  HICON icon = ImageList_GetIcon(list.Handle(), 1, ILD_NORMAL);
  EXPECT_EQ(list.AddIcon(icon), 3) << "the index of the appended icon";
  DestroyIcon(icon);
  EXPECT_EQ(list.AddIcon(nullptr), -1);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

TEST(ImageListTest, SharedListOutlivesItsWrapper) {
  HIMAGELIST system = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 1, 1);
  {
    TImageList shared = TImageList::Shared(system);
    EXPECT_EQ(shared.Handle(), system);
    TImageList moved = std::move(shared);
    EXPECT_EQ(moved.Handle(), system);
    EXPECT_EQ(shared.Handle(), nullptr);
  }
  EXPECT_EQ(ImageList_GetImageCount(system), 0) << "the list must still exist";
  int width = 0, height = 0;
  EXPECT_TRUE(ImageList_GetIconSize(system, &width, &height));
  ImageList_Destroy(system);
}

class TreeViewTest : public FormTest {
 protected:
  TreeViewTest() : tree(form, 12) {
    tree.SetBounds(7, 7, 498, 182);
    tree.OnDeletion = [this](TTreeNode* node) { deleted.push_back(node->Text()); };
  }

  // Texts of the children of `parent` (nullptr: the top level), in order.
  std::vector<std::string> Texts(TTreeNode* parent) const {
    std::vector<std::string> texts;
    TTreeNode* node = parent ? parent->GetFirstChild() : tree.GetFirstNode();
    for (; node; node = node->GetNextSibling()) texts.push_back(node->Text());
    return texts;
  }

  // The item as the system control holds it.
  TVITEMA Item(TTreeNode* node, UINT mask) const {
    char text[256] = {};
    TVITEMA item = {};
    item.mask = mask | TVIF_TEXT;
    item.hItem = node->ItemId();
    item.pszText = text;
    item.cchTextMax = sizeof text;
    item.stateMask = 0xFFFF;
    SendMessageA(tree.Handle(), TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
    last_text = text;
    return item;
  }

  // The x coordinates of row `node` that hit-test as `flag`, as a range (-1, -1: none).
  std::pair<int, int> HitRange(TTreeNode* node, unsigned flag) const {
    RECT row = {};
    TreeView_GetItemRect(tree.Handle(), node->ItemId(), &row, FALSE);
    int y = (row.top + row.bottom) / 2;
    int first = -1, last = -1;
    for (int x = 0; x < 200; ++x) {
      if ((tree.GetHitTestInfoAt(x, y) & flag) && tree.GetNodeAt(x, y) == node) {
        if (first < 0) first = x;
        last = x;
      }
    }
    return {first, last};
  }

  int RowMiddle(TTreeNode* node) const {
    RECT row = {};
    TreeView_GetItemRect(tree.Handle(), node->ItemId(), &row, FALSE);
    return (row.top + row.bottom) / 2;
  }

  TTreeView tree;
  std::vector<std::string> deleted;
  mutable std::string last_text;
};

TEST_F(TreeViewTest, NodesInTheOrderAdded) {
  TTreeNode* base = tree.AddChild(nullptr, "Base");
  TTreeNode* docs = tree.AddChild(nullptr, "Documentation");
  TTreeNode* folder = tree.AddChild(base, "C:\\Program Files\\Product");
  tree.AddChild(folder, "product.exe");
  tree.AddChild(folder, "product.dll");
  tree.AddChildFirst(folder, "aaa-first.txt");

  EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"Base", "Documentation"}));
  EXPECT_EQ(Texts(folder),
            (std::vector<std::string>{"aaa-first.txt", "product.exe", "product.dll"}));
  EXPECT_EQ(tree.Count(), 6);
  EXPECT_EQ(folder->Count(), 3);
  EXPECT_EQ(folder->Parent(), base);
  EXPECT_EQ(base->Parent(), nullptr);
  EXPECT_EQ(folder->GetFirstChild()->Level(), 2);
  EXPECT_EQ(docs->GetPrevSibling(), base);
  EXPECT_EQ(tree.NodeFromItem(folder->ItemId()), folder);
  EXPECT_TRUE(base->HasChildren());
  EXPECT_FALSE(docs->HasChildren());

  Item(folder, 0);
  EXPECT_EQ(last_text, "C:\\Program Files\\Product") << "the system control holds the text";
  docs->SetText("Manuals");
  Item(docs, 0);
  EXPECT_EQ(last_text, "Manuals");
  EXPECT_EQ(docs->Text(), "Manuals");
}

TEST_F(TreeViewTest, DeletionFreesNodesAndReportsEach) {
  TTreeNode* base = tree.AddChild(nullptr, "Base");
  TTreeNode* folder = tree.AddChild(base, "Folder");
  tree.AddChild(folder, "file.txt");
  tree.AddChild(nullptr, "Extras");

  folder->Delete();
  EXPECT_EQ(deleted.size(), 2u);
  EXPECT_EQ(tree.Count(), 2);
  EXPECT_EQ(base->GetFirstChild(), nullptr);

  deleted.clear();
  tree.Clear();
  EXPECT_EQ(deleted.size(), 2u);
  EXPECT_EQ(tree.Count(), 0);
  EXPECT_EQ(tree.GetFirstNode(), nullptr);

  TTreeNode* again = tree.AddChild(nullptr, "Again");
  tree.AddChild(again, "one");
  tree.AddChild(again, "two");
  again->DeleteChildren();
  EXPECT_EQ(again->Count(), 0);
  EXPECT_EQ(tree.Count(), 1);
}

int CALLBACK ByParam(LPARAM x, LPARAM y, LPARAM) { return static_cast<int>(x - y); }

// The family the nodes keep must be the one the system control holds, through insertions at
// both ends, deletions of first, middle, last and parent nodes, and sorting.
TEST_F(TreeViewTest, FamilyOfTheNodesIsTheControls) {
  auto node_of = [this](HTREEITEM item) { return tree.NodeFromItem(item); };
  auto check_all = [&](const char* step) {
    int children_of_top = 0;
    for (HTREEITEM item = TreeView_GetRoot(tree.Handle()); item; item = TreeView_GetNextSibling(tree.Handle(), item))
      ++children_of_top;
    EXPECT_EQ(tree.GetFirstNode(), node_of(TreeView_GetRoot(tree.Handle()))) << step;
    // Every item, depth first.
    std::vector<HTREEITEM> pending{TreeView_GetRoot(tree.Handle())};
    while (!pending.empty()) {
      HTREEITEM item = pending.back();
      pending.pop_back();
      if (!item) continue;
      TTreeNode* node = node_of(item);
      ASSERT_NE(node, nullptr) << step;
      const std::string at = std::string(step) + ": " + node->Text();
      EXPECT_EQ(node->GetFirstChild(), node_of(TreeView_GetChild(tree.Handle(), item))) << at;
      EXPECT_EQ(node->GetNextSibling(), node_of(TreeView_GetNextSibling(tree.Handle(), item))) << at;
      EXPECT_EQ(node->GetPrevSibling(), node_of(TreeView_GetPrevSibling(tree.Handle(), item))) << at;
      EXPECT_EQ(node->Parent(), node_of(TreeView_GetParent(tree.Handle(), item))) << at;
      int count = 0;
      for (HTREEITEM child = TreeView_GetChild(tree.Handle(), item); child;
           child = TreeView_GetNextSibling(tree.Handle(), child))
        ++count;
      EXPECT_EQ(node->Count(), count) << at;
      pending.push_back(TreeView_GetNextSibling(tree.Handle(), item));
      pending.push_back(TreeView_GetChild(tree.Handle(), item));
    }
  };

  TTreeNode* b = tree.AddChild(nullptr, "b");
  TTreeNode* c = tree.AddChild(nullptr, "c");
  TTreeNode* a = tree.AddChildFirst(nullptr, "a");
  for (const char* name : {"b2", "b3", "b4"}) tree.AddChild(b, name);
  tree.AddChildFirst(b, "b1");
  TTreeNode* c1 = tree.AddChild(c, "c1");
  tree.AddChild(c1, "c1x");
  tree.AddChild(c, "c2");
  tree.AddChildFirst(a, "a1");
  check_all("built");

  struct Step {
    const char* name;
    std::function<void()> run;
  };
  const Step steps[] = {
      {"middle child deleted", [&] { b->GetFirstChild()->GetNextSibling()->Delete(); }},
      {"first child deleted", [&] { b->GetFirstChild()->Delete(); }},
      {"last child deleted", [&] {
         TTreeNode* last = b->GetFirstChild();
         while (last->GetNextSibling()) last = last->GetNextSibling();
         last->Delete();
       }},
      {"parent with children deleted", [&] { c1->Delete(); }},
      {"added after deletions", [&] { tree.AddChild(b, "b5"), tree.AddChildFirst(c, "c0"); }},
      {"top level sorted backwards", [&] {
         for (TTreeNode* top = tree.GetFirstNode(); top; top = top->GetNextSibling()) {
           TVITEMA item = {};
           item.mask = TVIF_PARAM;
           item.hItem = top->ItemId();
           item.lParam = static_cast<LPARAM>(-static_cast<int>(top->Text()[0]));
           TreeView_SetItem(tree.Handle(), &item);
         }
         tree.SortChildren(nullptr, ByParam, 0);
         EXPECT_EQ(Texts(nullptr), (std::vector<std::string>{"c", "b", "a"}));
       }},
      {"first top-level node deleted", [&] { tree.GetFirstNode()->Delete(); }},
      {"children deleted", [&] { b->DeleteChildren(); }},
  };
  for (const Step& step : steps) {
    step.run();
    check_all(step.name);
  }
  tree.Clear();
  EXPECT_EQ(tree.GetFirstNode(), nullptr);
  tree.AddChild(nullptr, "after clearing");
  check_all("after clearing");
}

TEST_F(TreeViewTest, OneInsertionGivesTheNodeAllItStartsWith) {
  TTreeNode* parent = tree.AddChild(nullptr, "Folder");
  EXPECT_FALSE(parent->HasChildren());
  TTreeNodeInit init;
  init.Text = "file.txt";
  init.ImageIndex = 3;
  init.SelectedIndex = 4;
  init.StateIndex = 2;
  init.HasChildren = true;
  int data = 0;
  init.Data = &data;
  TTreeNode* node = tree.AddChild(parent, init);
  TVITEMA item = Item(node, TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN);
  EXPECT_EQ(last_text, "file.txt");
  EXPECT_EQ(item.iImage, 3);
  EXPECT_EQ(item.iSelectedImage, 4);
  EXPECT_EQ(static_cast<int>((item.state & TVIS_STATEIMAGEMASK) >> 12), 2);
  EXPECT_EQ(item.cChildren, 1);
  EXPECT_EQ(node->ImageIndex(), 3);
  EXPECT_EQ(node->SelectedIndex(), 4);
  EXPECT_EQ(node->StateIndex(), 2);
  EXPECT_EQ(node->Data(), &data);
  EXPECT_TRUE(parent->HasChildren()) << "the first child gives its parent the button";

  // A parent told it has none gets its button back with the next child.
  parent->SetHasChildren(false);
  tree.AddChild(parent, "second.txt");
  EXPECT_TRUE(parent->HasChildren());
}

TEST_F(TreeViewTest, IconsAndStateImagesReachTheSystemControl) {
  TImageList icons = SolidList({RGB(1, 1, 1), RGB(2, 2, 2), RGB(3, 3, 3)});
  TImageList checks = SolidList({RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 160, 0), RGB(128, 128, 128),
                                 RGB(96, 96, 96), RGB(255, 0, 0)});
  tree.SetImages(&icons);
  tree.SetStateImages(&checks);
  EXPECT_EQ(TreeView_GetImageList(tree.Handle(), TVSIL_NORMAL), icons.Handle());
  EXPECT_EQ(TreeView_GetImageList(tree.Handle(), TVSIL_STATE), checks.Handle());

  TTreeNode* node = tree.AddChild(nullptr, "Component");
  node->SetImageIndex(1);
  node->SetSelectedIndex(2);
  struct Case {
    int state_index;
    int stored;  // the state image index the system control holds
  };
  const Case cases[] = {{2, 2}, {4, 4}, {1, 1}, {0, 0}, {-1, 0}, {3, 3}};
  for (const Case& c : cases) {
    node->SetStateIndex(c.state_index);
    TVITEMA item = Item(node, TVIF_STATE | TVIF_IMAGE | TVIF_SELECTEDIMAGE);
    EXPECT_EQ(static_cast<int>((item.state & TVIS_STATEIMAGEMASK) >> 12), c.stored) << c.state_index;
    EXPECT_EQ(item.iImage, 1);
    EXPECT_EQ(item.iSelectedImage, 2);
  }
}

TEST_F(TreeViewTest, HitTestFindsTheStateImageOfNodesThatHaveOne) {
  TImageList icons = SolidList({RGB(1, 1, 1)});
  TImageList checks = SolidList({RGB(0, 0, 0), RGB(255, 255, 255), RGB(0, 160, 0)});
  tree.SetImages(&icons);
  tree.SetStateImages(&checks);
  tree.SetShowRoot(false);
  tree.SetShowLines(false);
  tree.SetShowButtons(false);
  TTreeNode* with_state = tree.AddChild(nullptr, "Ticked component");
  with_state->SetStateIndex(2);
  TTreeNode* without = tree.AddChild(nullptr, "Plain node");
  ShowForm();

  auto state = HitRange(with_state, TVHT_ONITEMSTATEICON);
  ASSERT_GE(state.first, 0) << "no state image hit";
  EXPECT_EQ(state.second - state.first + 1, 16) << "one 16-pixel picture";
  auto icon = HitRange(with_state, TVHT_ONITEMICON);
  ASSERT_GE(icon.first, 0);
  EXPECT_GT(icon.first, state.second) << "the state image lies left of the icon";
  EXPECT_EQ(HitRange(without, TVHT_ONITEMSTATEICON).first, -1);
  EXPECT_EQ(tree.GetNodeAt(state.first, RowMiddle(with_state)), with_state);
  EXPECT_EQ(tree.GetNodeAt(300, 170), nullptr) << "below the last node";
}

TEST_F(TreeViewTest, MouseDownOfEveryButtonComesFirstWithTreeCoordinates) {
  TImageList checks = SolidList({RGB(0, 0, 0), RGB(255, 255, 255)});
  tree.SetStateImages(&checks);
  tree.SetShowRoot(false);
  TTreeNode* node = tree.AddChild(nullptr, "Component");
  node->SetStateIndex(1);
  ShowForm();
  int y = RowMiddle(node);
  int x = HitRange(node, TVHT_ONITEMSTATEICON).first + 3;

  struct Seen {
    TMouseButton button;
    int x, y;
    bool on_state_icon;
  };
  std::vector<Seen> seen;
  tree.OnMouseDown = [&](TMouseButton button, int mx, int my) {
    seen.push_back({button, mx, my, (tree.GetHitTestInfoAt(mx, my) & TVHT_ONITEMSTATEICON) != 0});
  };
  for (UINT down : {WM_LBUTTONDOWN, WM_RBUTTONDOWN}) {
    UINT up = down == WM_LBUTTONDOWN ? WM_LBUTTONUP : WM_RBUTTONUP;
    // The button-up waits in the queue for the tree's tracking of the press.
    PostMessageA(tree.Handle(), up, 0, MAKELPARAM(x, y));
    SendMessageA(tree.Handle(), down, down == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON,
                 MAKELPARAM(x, y));
    app.ProcessMessages();
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].button, TMouseButton::kLeft);
  EXPECT_EQ(seen[1].button, TMouseButton::kRight);
  for (const Seen& s : seen) {
    EXPECT_EQ(s.x, x);
    EXPECT_EQ(s.y, y);
    EXPECT_TRUE(s.on_state_icon);
  }
}

TEST_F(TreeViewTest, SelectionChangesAreReportedAndMayBeRefused) {
  TTreeNode* first = tree.AddChild(nullptr, "First");
  TTreeNode* second = tree.AddChild(nullptr, "Second");
  std::vector<TTreeNode*> changes;
  tree.OnChange = [&](TTreeNode* node) { changes.push_back(node); };
  ShowForm();

  tree.SetSelected(second);
  EXPECT_EQ(tree.Selected(), second);
  EXPECT_TRUE(second->Selected());
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.back(), second);

  bool refuse = true;
  tree.OnChanging = [&](TTreeNode*, bool& allow) { allow = !refuse; };
  tree.SetSelected(first);
  EXPECT_EQ(tree.Selected(), second) << "the change was refused";
  refuse = false;
  tree.SetSelected(first);
  EXPECT_EQ(tree.Selected(), first);
  EXPECT_EQ(changes.back(), first);
}

// Deleting the selected node makes the control select another one. OnChange comes once the
// control has finished the deletion: a handler finds the tree as it is after it, and may change
// it in turn.
TEST_F(TreeViewTest, SelectionMovedByADeletionIsReportedAfterIt) {
  TTreeNode* parent = tree.AddChild(nullptr, "Parent");
  TTreeNode* one = tree.AddChild(parent, "one");
  TTreeNode* two = tree.AddChild(parent, "two");
  TTreeNode* other = tree.AddChild(nullptr, "Other");
  ShowForm();
  parent->Expand(false);
  tree.SetSelected(one);

  int deleted_row = 0;
  std::vector<TTreeNode*> changes;
  std::vector<TTreeNode*> at_the_row;
  tree.OnChange = [&](TTreeNode* node) {
    changes.push_back(node);
    at_the_row.push_back(tree.GetNodeAt(60, deleted_row));
    if (node == two) {
      deleted_row = RowMiddle(parent);
      parent->Delete();
    }
  };
  deleted_row = RowMiddle(one);
  one->Delete();
  EXPECT_EQ(changes, (std::vector<TTreeNode*>{two, other}));
  EXPECT_EQ(at_the_row, (std::vector<TTreeNode*>{two, other}))
      << "the node after the deleted one has moved up to its row";
  EXPECT_EQ(Texts(nullptr), std::vector<std::string>{"Other"});
  EXPECT_EQ(tree.Selected(), other);
}

TEST_F(TreeViewTest, KeysPassOnUnlessConsumed) {
  TTreeNode* first = tree.AddChild(nullptr, "First");
  TTreeNode* second = tree.AddChild(nullptr, "Second");
  TTreeNode* third = tree.AddChild(nullptr, "Third");
  std::vector<WORD> keys;
  WORD consumed = 'T';
  tree.OnKeyDown = [&](WORD& key) {
    keys.push_back(key);
    if (key == consumed) key = 0;
  };
  ShowForm();
  tree.SetFocus();
  tree.SetSelected(first);

  PressKey(VK_DOWN);
  EXPECT_EQ(tree.Selected(), second) << "an arrow key reaches the tree";
  // Consumed: its character (made by TranslateMessage) must not search for "Third".
  PressKey('T');
  EXPECT_EQ(tree.Selected(), second);
  EXPECT_EQ(keys, (std::vector<WORD>{VK_DOWN, 'T'}));
  consumed = 0;
  PressKey('T');
  EXPECT_EQ(tree.Selected(), third) << "a key passed on types into the tree's search";
}

TEST_F(TreeViewTest, EnterGoesToTheDefaultButtonFirst) {
  TButton proceed(form, 20);
  proceed.SetBounds(287, 266, 106, 29);
  proceed.SetDefault(true);
  int clicks = 0;
  proceed.OnClick = [&] { ++clicks; };
  std::vector<WORD> keys;
  tree.OnKeyDown = [&](WORD& key) { keys.push_back(key); };
  tree.AddChild(nullptr, "Component");
  ShowForm();
  tree.SetFocus();
  PressKey(VK_RETURN);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(keys.empty()) << "the window took Enter";
}

TEST_F(TreeViewTest, ExpandAndCollapseWithTheirEvents) {
  TTreeNode* base = tree.AddChild(nullptr, "Base");
  TTreeNode* folder = tree.AddChild(base, "Folder");
  TTreeNode* inner = tree.AddChild(folder, "Inner");
  tree.AddChild(inner, "file.txt");
  TTreeNode* other = tree.AddChild(nullptr, "Other");
  tree.AddChild(other, "other.txt");
  std::vector<std::string> events;
  tree.OnExpanding = [&](TTreeNode* node, bool&) { events.push_back("expanding " + node->Text()); };
  tree.OnExpanded = [&](TTreeNode* node) { events.push_back("expanded " + node->Text()); };
  tree.OnCollapsing = [&](TTreeNode* node, bool&) { events.push_back("collapsing " + node->Text()); };
  tree.OnCollapsed = [&](TTreeNode* node) { events.push_back("collapsed " + node->Text()); };
  ShowForm();

  base->Expand(true);
  EXPECT_TRUE(base->Expanded());
  EXPECT_TRUE(folder->Expanded());
  EXPECT_TRUE(inner->Expanded());
  EXPECT_FALSE(other->Expanded());
  EXPECT_EQ(events, (std::vector<std::string>{"expanding Base", "expanded Base", "expanding Folder",
                                              "expanded Folder", "expanding Inner",
                                              "expanded Inner"}));
  events.clear();
  tree.FullCollapse();
  EXPECT_FALSE(base->Expanded());
  EXPECT_FALSE(inner->Expanded());
  EXPECT_EQ(events.front(), "collapsing Base");

  tree.OnExpanding = [&](TTreeNode* node, bool& allow) { allow = node != folder; };
  tree.FullExpand();
  EXPECT_TRUE(base->Expanded());
  EXPECT_FALSE(folder->Expanded()) << "refused";
  EXPECT_TRUE(other->Expanded());
}

TEST_F(TreeViewTest, UserExpansionReadsLazyChildren) {
  // A node with a button and no children yet, filled when the user opens it.
  TTreeNode* lazy = tree.AddChild(nullptr, "C:\\");
  lazy->SetHasChildren(true);
  int reads = 0;
  tree.OnExpanding = [&](TTreeNode* node, bool&) {
    if (node->GetFirstChild()) return;
    ++reads;
    tree.AddChild(node, "WINDOWS");
    tree.AddChild(node, "Program Files");
  };
  ShowForm();
  tree.SetFocus();
  tree.SetSelected(lazy);
  PressKey(VK_RIGHT);  // the tree's own expansion, reported through its notifications
  EXPECT_EQ(reads, 1);
  EXPECT_TRUE(lazy->Expanded());
  EXPECT_EQ(Texts(lazy), (std::vector<std::string>{"WINDOWS", "Program Files"}));
  PressKey(VK_LEFT);
  EXPECT_FALSE(lazy->Expanded());
  PressKey(VK_RIGHT);
  EXPECT_EQ(reads, 1) << "read once";
}

TEST_F(TreeViewTest, AppearanceSettingsAreWindowStyles) {
  auto style = [&] { return GetWindowLongA(tree.Handle(), GWL_STYLE); };
  EXPECT_TRUE(style() & TVS_LINESATROOT);
  EXPECT_TRUE(style() & TVS_HASLINES);
  EXPECT_TRUE(style() & TVS_HASBUTTONS);
  EXPECT_FALSE(style() & TVS_EDITLABELS) << "read-only";
  EXPECT_FALSE(style() & TVS_SHOWSELALWAYS);
  tree.SetShowRoot(false);
  tree.SetShowLines(false);
  tree.SetShowButtons(false);
  tree.SetHideSelection(false);
  EXPECT_FALSE(style() & (TVS_LINESATROOT | TVS_HASLINES | TVS_HASBUTTONS));
  EXPECT_TRUE(style() & TVS_SHOWSELALWAYS);
  EXPECT_FALSE(tree.ShowRoot());
  tree.SetShowRoot(true);
  EXPECT_TRUE(style() & TVS_LINESATROOT);
  tree.SetIndent(19);
  EXPECT_EQ(tree.Indent(), 19);
  char name[32] = {};
  GetClassNameA(tree.Handle(), name, sizeof name);
  EXPECT_STREQ(name, WC_TREEVIEWA);
  EXPECT_EQ(GetDlgItem(form.Handle(), 12), tree.Handle());
}

TEST_F(FormTest, TreeOutlivedByItsFormOrDestroyedWithNodes) {
  {
    TTreeView tree(form, 30);
    TTreeNode* node = tree.AddChild(nullptr, "Base");
    tree.AddChild(node, "child");
  }  // destroyed with its nodes
  auto early = std::make_unique<TForm>();
  TTreeView tree(*early, 31);
  tree.AddChild(nullptr, "Base");
  early.reset();
  EXPECT_EQ(tree.Handle(), nullptr);
  EXPECT_EQ(tree.GetFirstNode(), nullptr);
  EXPECT_EQ(tree.AddChild(nullptr, "no window"), nullptr);
  EXPECT_EQ(tree.Count(), 0);
}

}  // namespace
}  // namespace vantrell
