#include "ui/tree_view.h"

#include "ui/form.h"
#include "core/util/function_ref.h"

namespace vantrell {
namespace {

// (windowsx.h would turn the node's GetFirstChild and GetNextSibling into window calls.)
int XOf(LPARAM l_param) { return static_cast<short>(LOWORD(l_param)); }
int YOf(LPARAM l_param) { return static_cast<short>(HIWORD(l_param)); }

TMouseButton ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      return TMouseButton::kRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return TMouseButton::kMiddle;
    default:
      return TMouseButton::kLeft;
  }
}

}  // namespace

// --- TTreeNode

TTreeNode::TTreeNode(TTreeView& owner, HTREEITEM item, const TTreeNodeInit& init)
    : owner_(owner),
      item_(item),
      text_(init.Text),
      image_index_(init.ImageIndex),
      selected_index_(init.SelectedIndex),
      state_index_(init.StateIndex > 0 && init.StateIndex <= 15 ? init.StateIndex : -1),
      data_(init.Data),
      children_(init.ChildrenCallback ? I_CHILDRENCALLBACK : init.HasChildren ? 1 : 0) {}

void TTreeNode::SetItem(UINT mask, TVITEMA& item) const {
  item.mask = mask;
  item.hItem = item_;
  owner_.Send(TVM_SETITEMA, 0, &item);
}

void TTreeNode::SetText(const std::string& text) {
  text_ = text;
  TVITEMA item = {};
  item.pszText = const_cast<char*>(text_.c_str());
  SetItem(TVIF_TEXT, item);
}

void TTreeNode::SetImageIndex(int index) {
  image_index_ = index;
  TVITEMA item = {};
  item.iImage = index;
  SetItem(TVIF_IMAGE, item);
}

void TTreeNode::SetSelectedIndex(int index) {
  selected_index_ = index;
  TVITEMA item = {};
  item.iSelectedImage = index;
  SetItem(TVIF_SELECTEDIMAGE, item);
}

void TTreeNode::SetStateIndex(int index) {
  state_index_ = index > 0 && index <= 15 ? index : -1;
  TVITEMA item = {};
  item.state = INDEXTOSTATEIMAGEMASK(state_index_ > 0 ? state_index_ : 0);
  item.stateMask = TVIS_STATEIMAGEMASK;
  SetItem(TVIF_STATE, item);
}

TTreeNode* TTreeNode::Parent() const { return owner_.NodeFromItem(parent_item_); }

TTreeNode* TTreeNode::GetFirstChild() const { return first_child_; }

TTreeNode* TTreeNode::GetNextSibling() const { return next_; }

TTreeNode* TTreeNode::GetPrevSibling() const { return prev_; }

int TTreeNode::Level() const {
  int level = 0;
  for (TTreeNode* node = Parent(); node; node = node->Parent()) ++level;
  return level;
}

bool TTreeNode::HasChildren() const {
  if (!owner_.Handle()) return false;
  TVITEMA item = {};
  item.mask = TVIF_CHILDREN;
  item.hItem = item_;
  owner_.Send(TVM_GETITEMA, 0, &item);
  return item.cChildren != 0;
}

void TTreeNode::SetChildrenValue(int children) {
  children_ = children;
  TVITEMA item = {};
  item.cChildren = children;
  SetItem(TVIF_CHILDREN, item);
}

void TTreeNode::SetHasChildren(bool has_children) { SetChildrenValue(has_children ? 1 : 0); }

void TTreeNode::SetChildrenCallback() { SetChildrenValue(I_CHILDRENCALLBACK); }

bool TTreeNode::Expanded() const {
  return (owner_.Send(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item_), TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
}

void TTreeNode::Expand(bool recursive) { owner_.ExpandItem(this, true, recursive); }

void TTreeNode::Collapse(bool recursive) { owner_.ExpandItem(this, false, recursive); }

bool TTreeNode::Selected() const { return owner_.Selected() == this; }

void TTreeNode::MakeVisible() {
  TTreeView& owner = owner_;
  HTREEITEM item = item_;
  owner.ControlChange([&owner, item] { owner.Send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)); });
}

void TTreeNode::Delete() {
  // TVN_DELETEITEM frees this object: nothing of it is used after the call.
  TTreeView& owner = owner_;
  HTREEITEM item = item_;
  owner.ControlChange([&owner, item] {
    owner.Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item));
    owner.ForgetNode(item);
  });
}

void TTreeNode::DeleteChildren() {
  while (TTreeNode* child = GetFirstChild()) child->Delete();
}

// --- TTreeView

TTreeView::TTreeView(TForm& form, int id) : TWinControl(&form, id) {
  StoreBounds(0, 0, 121, 97);
  CreateHandle(WC_TREEVIEWA, TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT, WS_EX_CLIENTEDGE);
}

TTreeView::~TTreeView() {
  // The nodes go with the window; nothing is reported about them any more.
  OnDeletion = nullptr;
  DestroyHandle();
  nodes_.clear();
}

void TTreeView::HandleDestroyed() {
  nodes_.clear();
  first_node_ = last_node_ = nullptr;
}

TTreeNode* TTreeView::NodeFromItem(HTREEITEM item) const {
  if (!item) return nullptr;
  auto found = nodes_.find(item);
  return found == nodes_.end() ? nullptr : found->second.get();
}

LRESULT TTreeView::Send(UINT message, WPARAM w_param, LPARAM l_param) const {
  // DefaultHandler changes nothing of this object; it only forwards the message.
  return const_cast<TTreeView*>(this)->DefaultHandler(message, w_param, l_param);
}

HTREEITEM TTreeView::NextItem(HTREEITEM item, UINT relation) const {
  return reinterpret_cast<HTREEITEM>(Send(TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

TTreeNode* TTreeView::Insert(TTreeNode* parent, HTREEITEM after, const TTreeNodeInit& init) {
  if (!Handle()) return nullptr;
  auto node = std::unique_ptr<TTreeNode>(new TTreeNode(*this, nullptr, init));
  // The parent gets its button with its first child, or when it was last told it has none;
  // setting it at every insertion would cost one more message each.
  const bool parent_needs_button = parent && (parent->children_ != 1 || parent->child_count_ == 0);
  // Everything in one insertion: each later change of the item is one more message, and the
  // control looks the item up in a list of all items for each.
  TVINSERTSTRUCTA insert = {};
  insert.hParent = parent ? parent->item_ : TVI_ROOT;
  insert.hInsertAfter = after;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE | TVIF_CHILDREN;
  insert.item.pszText = const_cast<char*>(node->text_.c_str());
  insert.item.iImage = node->image_index_;
  insert.item.iSelectedImage = node->selected_index_;
  insert.item.stateMask = TVIS_STATEIMAGEMASK;
  insert.item.state = INDEXTOSTATEIMAGEMASK(node->state_index_ > 0 ? node->state_index_ : 0);
  insert.item.cChildren = node->children_;
  HTREEITEM item = reinterpret_cast<HTREEITEM>(Send(TVM_INSERTITEMA, 0, &insert));
  if (!item) return nullptr;
  node->item_ = item;
  TTreeNode* result = node.get();
  nodes_[item] = std::move(node);
  Link(parent, result, after == TVI_FIRST);
  if (parent_needs_button) parent->SetHasChildren(true);
  return result;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const std::string& text) {
  TTreeNodeInit init;
  init.Text = text;
  return Insert(parent, TVI_LAST, init);
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const TTreeNodeInit& init) {
  return Insert(parent, TVI_LAST, init);
}

TTreeNode* TTreeView::AddChildFirst(TTreeNode* parent, const std::string& text) {
  TTreeNodeInit init;
  init.Text = text;
  return Insert(parent, TVI_FIRST, init);
}

void TTreeView::Clear() {
  ControlChange([this] {
    Send(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    // Nodes whose deletion was not reported (none when the window is there).
    while (!nodes_.empty()) ForgetNode(nodes_.begin()->first);
  });
}

void TTreeView::ControlChange(FunctionRef<void()> change) {
  {
    struct Nesting {
      int& count;
      explicit Nesting(int& c) : count(c) { ++count; }
      ~Nesting() { --count; }
    } nesting(control_changes_);
    change();
  }
  if (control_changes_ > 0 || !selection_moved_) return;
  selection_moved_ = false;
  if (Handle()) SelectionChanged(Selected());
}

void TTreeView::Link(TTreeNode* parent, TTreeNode* node, bool first) {
  node->parent_item_ = parent ? parent->item_ : nullptr;
  if (parent) ++parent->child_count_;
  TTreeNode*& head = FirstChildOf(parent);
  TTreeNode*& tail = LastChildOf(parent);
  if (first) {
    node->next_ = head;
    (head ? head->prev_ : tail) = node;
    head = node;
  } else {
    node->prev_ = tail;
    (tail ? tail->next_ : head) = node;
    tail = node;
  }
}

void TTreeView::Unlink(TTreeNode* node) {
  // The parent may have gone first (nodes freed without their window): then only the
  // siblings are told.
  TTreeNode* parent = NodeFromItem(node->parent_item_);
  const bool linked = parent || !node->parent_item_;
  if (parent) --parent->child_count_;
  if (node->prev_) {
    node->prev_->next_ = node->next_;
  } else if (linked) {
    FirstChildOf(parent) = node->next_;
  }
  if (node->next_) {
    node->next_->prev_ = node->prev_;
  } else if (linked) {
    LastChildOf(parent) = node->prev_;
  }
  node->prev_ = node->next_ = nullptr;
}

void TTreeView::SortChildren(TTreeNode* parent, PFNTVCOMPARE compare, LPARAM data) {
  if (!Handle()) return;
  TVSORTCB sort = {};
  sort.hParent = parent ? parent->item_ : TVI_ROOT;
  sort.lpfnCompare = compare;
  sort.lParam = data;
  Send(TVM_SORTCHILDRENCB, 0, &sort);
  // The new order, read back from the control once.
  TTreeNode* previous = nullptr;
  FirstChildOf(parent) = nullptr;
  for (HTREEITEM item = NextItem(parent ? parent->item_ : nullptr, parent ? TVGN_CHILD : TVGN_ROOT); item;
       item = NextItem(item, TVGN_NEXT)) {
    TTreeNode* node = NodeFromItem(item);
    if (!node) continue;
    node->prev_ = previous;
    (previous ? previous->next_ : FirstChildOf(parent)) = node;
    previous = node;
  }
  if (previous) previous->next_ = nullptr;
  LastChildOf(parent) = previous;
}

void TTreeView::ForgetNode(HTREEITEM item) {
  auto found = nodes_.find(item);
  if (found == nodes_.end()) return;
  std::unique_ptr<TTreeNode> node = std::move(found->second);
  nodes_.erase(found);
  Unlink(node.get());
  Deleted(node.get());
}

void TTreeView::Deleted(TTreeNode* node) {
  if (OnDeletion) OnDeletion(node);
}

void TTreeView::SelectionChanged(TTreeNode* node) {
  if (OnChange) OnChange(node);
}

TTreeNode* TTreeView::GetFirstNode() const { return first_node_; }

int TTreeView::Count() const { return static_cast<int>(Send(TVM_GETCOUNT, 0, 0)); }

TTreeNode* TTreeView::Selected() const { return NodeFromItem(NextItem(nullptr, TVGN_CARET)); }

void TTreeView::SetSelected(TTreeNode* node) {
  if (!Handle()) return;
  HTREEITEM item = node ? node->item_ : nullptr;
  ControlChange([this, item] { Send(TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); });
  // The handle, not the node: a handler of the selection may have deleted it.
  if (item) ControlChange([this, item] { Send(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item)); });
}

unsigned TTreeView::GetHitTestInfoAt(int x, int y) const {
  if (!Handle()) return TVHT_NOWHERE;
  TVHITTESTINFO info = {};
  info.pt = {x, y};
  Send(TVM_HITTEST, 0, &info);
  return info.flags;
}

TTreeNode* TTreeView::GetNodeAt(int x, int y) const {
  if (!Handle()) return nullptr;
  TVHITTESTINFO info = {};
  info.pt = {x, y};
  return NodeFromItem(reinterpret_cast<HTREEITEM>(Send(TVM_HITTEST, 0, &info)));
}

void TTreeView::ExpandItem(TTreeNode* node, bool expand, bool recursive) {
  if (!node || !Handle()) return;
  HTREEITEM item = node->item_;
  // A leaf that was never given a button: nothing to open, nothing below (no message needed).
  if (node->children_ == 0 && node->child_count_ == 0) return;
  // A node without a button has nothing to open or close.
  if (node->HasChildren() && (expand ? CanExpand(node) : CanCollapse(node))) {
    ++programmatic_expand_;
    Send(TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
    --programmatic_expand_;
    if (expand) {
      Expanded(node);
    } else {
      Collapsed(node);
    }
  }
  if (!recursive || !NodeFromItem(item)) return;
  for (TTreeNode* child = node->GetFirstChild(); child;) {
    TTreeNode* next = child->GetNextSibling();
    ExpandItem(child, expand, true);
    child = next;
  }
}

void TTreeView::FullExpand() {
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNextSibling()) node->Expand(true);
}

void TTreeView::FullCollapse() {
  for (TTreeNode* node = GetFirstNode(); node; node = node->GetNextSibling()) node->Collapse(true);
}

void TTreeView::BeginUpdate() {
  if (update_count_++ == 0) Send(WM_SETREDRAW, FALSE, 0);
}

void TTreeView::EndUpdate() {
  if (update_count_ == 0 || --update_count_ > 0 || !Handle()) return;
  Send(WM_SETREDRAW, TRUE, 0);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

bool TTreeView::CanExpand(TTreeNode* node) {
  bool allow = true;
  if (OnExpanding) OnExpanding(node, allow);
  return allow;
}

void TTreeView::Expanded(TTreeNode* node) {
  if (OnExpanded) OnExpanded(node);
}

bool TTreeView::CanCollapse(TTreeNode* node) {
  bool allow = true;
  if (OnCollapsing) OnCollapsing(node, allow);
  return allow;
}

void TTreeView::Collapsed(TTreeNode* node) {
  if (OnCollapsed) OnCollapsed(node);
}

// --- appearance

void TTreeView::SetStyleBit(DWORD bit, bool on) {
  if (!Handle()) return;
  LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  LONG_PTR changed = on ? (style | bit) : (style & ~static_cast<LONG_PTR>(bit));
  if (changed == style) return;
  SetWindowLongPtrA(Handle(), GWL_STYLE, changed);
  ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TTreeView::SetShowRoot(bool show) {
  show_root_ = show;
  SetStyleBit(TVS_LINESATROOT, show);
}

void TTreeView::SetShowLines(bool show) {
  show_lines_ = show;
  SetStyleBit(TVS_HASLINES, show);
}

void TTreeView::SetShowButtons(bool show) {
  show_buttons_ = show;
  SetStyleBit(TVS_HASBUTTONS, show);
}

void TTreeView::SetHideSelection(bool hide) {
  hide_selection_ = hide;
  SetStyleBit(TVS_SHOWSELALWAYS, !hide);
}

int TTreeView::Indent() const { return static_cast<int>(Send(TVM_GETINDENT, 0, 0)); }

void TTreeView::SetIndent(int indent) { Send(TVM_SETINDENT, indent, 0); }

void TTreeView::SetImages(TImageList* images) {
  images_ = images;
  Send(TVM_SETIMAGELIST, TVSIL_NORMAL, images ? images->Handle() : nullptr);
}

void TTreeView::SetStateImages(TImageList* images) {
  state_images_ = images;
  Send(TVM_SETIMAGELIST, TVSIL_STATE, images ? images->Handle() : nullptr);
}

// --- messages

LRESULT TTreeView::WndProc(UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
      // Before the tree's own handling, which tracks the mouse until the button is released.
      if (OnMouseDown) OnMouseDown(ButtonOf(message), XOf(l_param), YOf(l_param));
      if (!Handle()) return 0;
      break;
    case WM_KEYDOWN:
      if (OnKeyDown) {
        WORD key = static_cast<WORD>(w_param);
        OnKeyDown(key);
        if (key == 0) {
          // The character of a consumed key must not start the tree's incremental search.
          MSG typed;
          if (Handle()) PeekMessageA(&typed, Handle(), WM_CHAR, WM_CHAR, PM_REMOVE | PM_NOYIELD);
          return 0;
        }
        w_param = key;
      }
      break;
    case TVM_DELETEITEM:
    case TVM_SELECTITEM:
    case TVM_ENSUREVISIBLE: {
      // From others (the tree's own messages bypass this procedure).
      LRESULT result = 0;
      ControlChange([&] { result = TWinControl::WndProc(message, w_param, l_param); });
      return result;
    }
  }
  return TWinControl::WndProc(message, w_param, l_param);
}

bool TTreeView::Reflected(UINT message, WPARAM, LPARAM l_param, LRESULT& result) {
  if (message != WM_NOTIFY) return false;
  return Notify(*reinterpret_cast<const NMHDR*>(l_param), l_param, result);
}

bool TTreeView::Notify(const NMHDR& header, LPARAM l_param, LRESULT& result) {
  // The A and W forms carry the items at the same places.
  const auto& tree = *reinterpret_cast<const NMTREEVIEWA*>(l_param);
  switch (header.code) {
    case TVN_DELETEITEMA:
    case TVN_DELETEITEMW:
      ForgetNode(tree.itemOld.hItem);
      result = 0;
      return true;
    case TVN_SELCHANGINGA:
    case TVN_SELCHANGINGW: {
      bool allow = true;
      if (OnChanging) OnChanging(NodeFromItem(tree.itemNew.hItem), allow);
      result = allow ? FALSE : TRUE;
      return true;
    }
    case TVN_SELCHANGEDA:
    case TVN_SELCHANGEDW:
      if (InControlChange()) {
        selection_moved_ = true;
      } else {
        SelectionChanged(NodeFromItem(tree.itemNew.hItem));
      }
      result = 0;
      return true;
    case TVN_ITEMEXPANDINGA:
    case TVN_ITEMEXPANDINGW: {
      result = FALSE;
      // Expand and Collapse asked already.
      if (programmatic_expand_) return true;
      TTreeNode* node = NodeFromItem(tree.itemNew.hItem);
      if (!node) return true;
      bool allow = (tree.action & TVE_EXPAND) ? CanExpand(node) : CanCollapse(node);
      result = allow ? FALSE : TRUE;
      return true;
    }
    case TVN_ITEMEXPANDEDA:
    case TVN_ITEMEXPANDEDW: {
      result = 0;
      if (programmatic_expand_) return true;
      TTreeNode* node = NodeFromItem(tree.itemNew.hItem);
      if (!node) return true;
      if (tree.action & TVE_EXPAND) {
        Expanded(node);
      } else {
        Collapsed(node);
      }
      return true;
    }
  }
  return false;
}

}  // namespace vantrell
