#pragma once
// A tree view (the common-controls SysTreeView32) whose items are TTreeNode objects owned by
// the tree. Node icons come from Images, state images (the check boxes of a component tree) from
// StateImages. The tree sorts only when asked (SortChildren), never edits labels (read-only)
// and starts with lines, buttons and root lines shown. Nodes are added through this class only:
// the nodes keep their family themselves, so that walking a large tree asks the control nothing.
//
// Events: OnChange after the selection moved; OnChanging, OnExpanding and OnCollapsing may
// refuse; OnMouseDown for every button before the tree handles the press; OnKeyDown may consume
// a key by setting it to 0 (the character it would type is then dropped too); OnDeletion as a
// node goes (its object is freed right after).
//
// A deletion, a selection or bringing a node into view is a change the system control carries
// out with its own pointers to the items: it selects another item when the selected one goes,
// and opens the closed ancestors of the item it shows, raising the expanding events. Until it
// has finished, no node may be deleted (see InControlChange); OnChange of a selection it moved
// meanwhile is raised when it has finished, with the selection then.

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "ui/control.h"
#include "ui/image_list.h"
#include "core/util/function_ref.h"
#include "core/util/handler.h"

namespace vantrell {

class TTreeView;

// What a new node starts with: one insertion gives it all of this at once.
struct TTreeNodeInit {
  std::string Text;
  int ImageIndex = 0;
  int SelectedIndex = 0;
  int StateIndex = -1;   // as TTreeNode::SetStateIndex
  bool HasChildren = false;
  // The expand button is asked of the tree's owner when first needed (TVN_GETDISPINFO).
  bool ChildrenCallback = false;
  void* Data = nullptr;
};

class TTreeNode {
 public:
  TTreeNode(const TTreeNode&) = delete;
  TTreeNode& operator=(const TTreeNode&) = delete;

  TTreeView& Owner() const { return owner_; }
  HTREEITEM ItemId() const { return item_; }

  const std::string& Text() const { return text_; }
  void SetText(const std::string& text);
  // Picture of Images shown beside the text; SelectedIndex while the node is selected.
  int ImageIndex() const { return image_index_; }
  void SetImageIndex(int index);
  int SelectedIndex() const { return selected_index_; }
  void SetSelectedIndex(int index);
  // Picture of StateImages left of the icon: 1 to 15; 0 or below shows none (picture 0 of the
  // list can never be shown, as in the system control).
  int StateIndex() const { return state_index_; }
  void SetStateIndex(int index);
  // A pointer of the user's; the tree never touches what it points to.
  void* Data() const { return data_; }
  void SetData(void* data) { data_ = data; }

  TTreeNode* Parent() const;
  TTreeNode* GetFirstChild() const;
  TTreeNode* GetNextSibling() const;
  TTreeNode* GetPrevSibling() const;
  // Number of direct children.
  int Count() const { return child_count_; }
  // 0 for a top-level node.
  int Level() const;

  // Whether the node shows an expand button, also before it has children (lazy filling).
  // Adding a child sets it.
  bool HasChildren() const;
  void SetHasChildren(bool has_children);
  // The button is asked for through TVN_GETDISPINFO when the tree view first needs it.
  void SetChildrenCallback();

  bool Expanded() const;
  // Expands or collapses the node, with all its descendants when `recursive`. The tree's
  // expanding and collapsing events are raised as for the user's click, and may refuse; nodes
  // without HasChildren are passed over.
  void Expand(bool recursive);
  void Collapse(bool recursive);

  bool Selected() const;
  // Scrolls the tree (and expands the ancestors) so that the node is in view.
  void MakeVisible();
  // Deletes the node with its children (this object is freed).
  void Delete();
  void DeleteChildren();

 private:
  friend class TTreeView;
  TTreeNode(TTreeView& owner, HTREEITEM item, const TTreeNodeInit& init);
  void SetItem(UINT mask, TVITEMA& item) const;
  void SetChildrenValue(int children);

  TTreeView& owner_;
  HTREEITEM item_;
  std::string text_;
  int image_index_ = 0;
  int selected_index_ = 0;
  int state_index_ = -1;
  void* data_ = nullptr;
  // The cChildren this object last gave the item (I_CHILDRENCALLBACK included).
  int children_ = 0;
  // Items never change their parent, and every child comes through this tree, so the family is
  // known here without asking the control, which finds an item in a list of all items for every
  // message. Sibling order follows insertion and SortChildren.
  HTREEITEM parent_item_ = nullptr;
  int child_count_ = 0;
  TTreeNode* first_child_ = nullptr;
  TTreeNode* last_child_ = nullptr;
  TTreeNode* prev_ = nullptr;
  TTreeNode* next_ = nullptr;
};

class TTreeView : public TWinControl {
 public:
  TTreeView(TForm& form, int id);
  ~TTreeView() override;

  // -- Nodes
  // Appends a child of `parent` (nullptr: a top-level node) after its last child.
  TTreeNode* AddChild(TTreeNode* parent, const std::string& text);
  TTreeNode* AddChild(TTreeNode* parent, const TTreeNodeInit& init);
  // Inserts a child of `parent` before its first child.
  TTreeNode* AddChildFirst(TTreeNode* parent, const std::string& text);
  // Deletes every node.
  void Clear();
  // Sorts the children of `parent` (nullptr: the top level) with TVM_SORTCHILDRENCB.
  void SortChildren(TTreeNode* parent, PFNTVCOMPARE compare, LPARAM data);
  // The first top-level node, or nullptr.
  TTreeNode* GetFirstNode() const;
  // Number of nodes at all levels.
  int Count() const;
  // The node of an item of this tree, or nullptr.
  TTreeNode* NodeFromItem(HTREEITEM item) const;

  TTreeNode* Selected() const;
  // Selects `node` (nullptr: none) and shows it; raises OnChanging and OnChange.
  void SetSelected(TTreeNode* node);

  // TVHT_* flags of point (x, y) in the tree's client pixels (TVHT_ONITEMSTATEICON: on the
  // state image of the node there).
  unsigned GetHitTestInfoAt(int x, int y) const;
  TTreeNode* GetNodeAt(int x, int y) const;

  void FullExpand();
  void FullCollapse();
  // Stops repainting while many nodes change; calls nest.
  void BeginUpdate();
  void EndUpdate();

  // -- Appearance
  // Lines and buttons of the top-level nodes.
  bool ShowRoot() const { return show_root_; }
  void SetShowRoot(bool show);
  bool ShowLines() const { return show_lines_; }
  void SetShowLines(bool show);
  bool ShowButtons() const { return show_buttons_; }
  void SetShowButtons(bool show);
  // Whether the selection disappears while the tree has no focus.
  bool HideSelection() const { return hide_selection_; }
  void SetHideSelection(bool hide);
  // Pixels each level is indented by.
  int Indent() const;
  void SetIndent(int indent);
  // Not owned: the lists must outlive their use by the tree (nullptr: none).
  void SetImages(TImageList* images);
  TImageList* Images() const { return images_; }
  void SetStateImages(TImageList* images);
  TImageList* StateImages() const { return state_images_; }

  // -- Events
  Handler<void(TTreeNode* node)> OnChange;
  Handler<void(TTreeNode* node, bool& allow)> OnChanging;
  Handler<void(TTreeNode* node, bool& allow)> OnExpanding;
  Handler<void(TTreeNode* node)> OnExpanded;
  Handler<void(TTreeNode* node, bool& allow)> OnCollapsing;
  Handler<void(TTreeNode* node)> OnCollapsed;
  Handler<void(TTreeNode* node)> OnDeletion;
  Handler<void(TMouseButton, int x, int y)> OnMouseDown;
  Handler<void(WORD& key)> OnKeyDown;

  bool Reflected(UINT message, WPARAM w_param, LPARAM l_param, LRESULT& result) override;

 protected:
  // The steps around a node's expansion and collapse; the defaults raise the events. A
  // specialised tree (a folder tree that reads folders lazily) extends them.
  virtual bool CanExpand(TTreeNode* node);
  virtual void Expanded(TTreeNode* node);
  virtual bool CanCollapse(TTreeNode* node);
  virtual void Collapsed(TTreeNode* node);
  // Raised before the node object is freed.
  virtual void Deleted(TTreeNode* node);
  // The selection moved to `node`; the default raises OnChange.
  virtual void SelectionChanged(TTreeNode* node);
  // Whether the system control is inside a deletion, a selection or bringing an item into view
  // (the class's comment): the expanding events it raises meanwhile must leave every node there.
  bool InControlChange() const { return control_changes_ > 0; }

  LRESULT WndProc(UINT message, WPARAM w_param, LPARAM l_param) override;
  void HandleDestroyed() override;

  // A message of the tree's own to the system control, handed to the class's procedure
  // directly: the layer's window procedure adds nothing to these, and finding the control of a
  // window there costs a window-property look-up per message, which Wine serves from its server
  // (tens of microseconds, ruinous for thousands of nodes). 0 without a window.
  LRESULT Send(UINT message, WPARAM w_param, LPARAM l_param) const;
  template <typename T>
  LRESULT Send(UINT message, WPARAM w_param, T* data) const {
    return Send(message, w_param, reinterpret_cast<LPARAM>(data));
  }
  HTREEITEM NextItem(HTREEITEM item, UINT relation) const;

 private:
  friend class TTreeNode;

  TTreeNode* Insert(TTreeNode* parent, HTREEITEM after, const TTreeNodeInit& init);
  // Runs `change`, which sends the control one of the messages of InControlChange, and then
  // reports the selection that it moved, once the outermost of these changes is over.
  void ControlChange(FunctionRef<void()> change);
  void ExpandItem(TTreeNode* node, bool expand, bool recursive);
  void SetStyleBit(DWORD bit, bool on);
  bool Notify(const NMHDR& header, LPARAM l_param, LRESULT& result);
  void ForgetNode(HTREEITEM item);
  void Link(TTreeNode* parent, TTreeNode* node, bool first);
  void Unlink(TTreeNode* node);
  TTreeNode*& FirstChildOf(TTreeNode* parent) { return parent ? parent->first_child_ : first_node_; }
  TTreeNode*& LastChildOf(TTreeNode* parent) { return parent ? parent->last_child_ : last_node_; }

  std::unordered_map<HTREEITEM, std::unique_ptr<TTreeNode>> nodes_;
  TTreeNode* first_node_ = nullptr;  // the top level
  TTreeNode* last_node_ = nullptr;
  TImageList* images_ = nullptr;
  TImageList* state_images_ = nullptr;
  bool show_root_ = true;
  bool show_lines_ = true;
  bool show_buttons_ = true;
  bool hide_selection_ = true;
  int update_count_ = 0;
  int programmatic_expand_ = 0;  // inside TVM_EXPAND sent by Expand/Collapse
  int control_changes_ = 0;      // nesting of ControlChange
  bool selection_moved_ = false;  // TVN_SELCHANGED came inside a control change
};

}  // namespace vantrell
