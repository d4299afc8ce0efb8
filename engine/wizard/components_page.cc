// The components page: ticking with the dependency rule, the description of the selected
// component, the detail nodes of folders and items, and the size line.
#include <windows.h>

#include "core/install/install_plan.h"
#include "core/package/message_ids.h"
#include "core/script/data_files.h"
#include "core/util/ansi_case.h"
#include "core/wizard/size_line.h"
#include "engine/wizard/form_setup.h"

namespace vantrell {
namespace {

// Node pictures of ImagesComponents.
constexpr int kClosedFolderImage = 1;
constexpr int kOpenFolderImage = 2;
constexpr int kFileImage = 3;
constexpr int kShortcutImage = 4;
constexpr int kUrlImage = 5;

char DecimalSeparator() {
  char text[8] = {};
  if (GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, text, sizeof text) > 0 && text[0]) return text[0];
  return '.';
}

TTreeNode* AddDetailNode(TTreeView& tree, TTreeNode* parent, const std::string& text, int image,
                         int selected_image, bool has_children = false, void* data = nullptr) {
  TTreeNodeInit init;
  init.Text = text;
  init.ImageIndex = image;
  init.SelectedIndex = selected_image;
  init.HasChildren = has_children;
  init.Data = data;
  return tree.AddChild(parent, init);
}

}  // namespace

namespace {

// Free bytes of the drive of the program-files folder, from GetDiskFreeSpaceA; the product is
// taken in 64 bits, as a 32-bit one is wrong for any drive of 2 GiB or more.
int64_t ProgramFilesFreeSpace(const std::string& program_files) {
  if (program_files.empty()) return -1;
  std::string root = AnsiUpperCase(program_files.substr(0, 1)) + ":\\";
  DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(root.c_str(), &sectors, &bytes, &free_clusters, &clusters)) return -1;
  return int64_t{sectors} * bytes * free_clusters;
}

}  // namespace

std::string TFormSetup::SizeLine() {
  SelectedBytes = vantrell::SelectedBytes(Script.Components, Script.DataFiles);
  int64_t free = Seams.FreeSpace ? Seams.FreeSpace() : ProgramFilesFreeSpace(Folders.System.ProgramFilesFolder);
  return Messages.Format(msg::kSizeLine, {SizeText(SelectedBytes, DecimalSeparator()), FreeSpaceShare(SelectedBytes, free)});
}

void TFormSetup::TreeComponentsChange(TTreeNode*) {
  TTreeNode* node = TreeComponents.Selected();
  if (!node) return;
  while (node->Parent()) node = node->Parent();
  if (const auto* c = static_cast<const TComponentData*>(node->Data())) MemoComponent.SetText(c->Description);
}

void TFormSetup::ToggleComponentNode(TTreeNode* node) {
  // Detail nodes have no component: they are never toggled.
  if (!node || node->Parent()) return;
  auto* c = static_cast<TComponentData*>(node->Data());
  if (!c || !c->Optional || c->Required) return;
  c->Selected = !c->Selected;
  UpdateRequired();
  LabelLicense.SetCaption(SizeLine());
}

void TFormSetup::TreeComponentsMouseDown(TMouseButton, int x, int y) {
  if (!(TreeComponents.GetHitTestInfoAt(x, y) & TVHT_ONITEMSTATEICON)) return;
  ToggleComponentNode(TreeComponents.GetNodeAt(x, y));
}

void TFormSetup::TreeComponentsKeyDown(WORD& key) {
  if (key != VK_SPACE && key != VK_RETURN) return;
  ToggleComponentNode(TreeComponents.Selected());
  key = 0;
}

void TFormSetup::BuildDetailNodes() {
  for (TTreeNode* node = TreeComponents.GetFirstNode(); node; node = node->GetNextSibling()) {
    const auto* c = static_cast<const TComponentData*>(node->Data());
    const TComponentFolder* root = c ? c->RootFolder.get() : nullptr;
    if (!root || (root->Children.empty() && root->Contents.empty())) continue;
    UnfilledDetailNodes[node] = root;
    node->SetHasChildren(true);
  }
}

void TFormSetup::FillDetailNode(TTreeNode* node) {
  auto unfilled = UnfilledDetailNodes.find(node);
  if (unfilled == UnfilledDetailNodes.end()) return;
  const TComponentFolder& folder = *unfilled->second;
  UnfilledDetailNodes.erase(unfilled);

  TreeComponents.BeginUpdate();
  for (const TComponentFolderChild& child : folder.Children) {
    const bool has_contents = !child.Folder->Children.empty() || !child.Folder->Contents.empty();
    TTreeNode* sub = AddDetailNode(TreeComponents, node, child.Entry, kClosedFolderImage, kOpenFolderImage,
                                   has_contents, child.Folder.get());
    if (sub && has_contents) UnfilledDetailNodes[sub] = child.Folder.get();
  }
  const size_t data_files = Extracted.Names.size() + Script.DataFiles.DataFileNames.size();
  for (const FolderItem& item : ParseFolderContents(folder.Contents)) {
    switch (item.Kind) {
      case FolderItemKind::File:
      case FolderItemKind::Shortcut: {
        // The preparation refused items that name no data file; the check keeps the tree safe.
        if (item.DataFile >= data_files) break;
        int image = item.Kind == FolderItemKind::File ? kFileImage : kShortcutImage;
        AddDetailNode(TreeComponents, node, DataFileName(Script.DataFiles, Extracted.Names, item.DataFile), image, image);
        break;
      }
      case FolderItemKind::Url:
        AddDetailNode(TreeComponents, node, item.Name, kUrlImage, kUrlImage);
        break;
      case FolderItemKind::Other:
        break;
    }
  }
  if (!node->GetFirstChild()) node->SetHasChildren(false);
  TreeComponents.EndUpdate();
}

void TFormSetup::CheckComponentsDetailClick() {
  if (!DetailNodesBuilt) {
    DetailNodesBuilt = true;
    BuildDetailNodes();
  }
  bool show = CheckComponentsDetail.Checked();
  TreeComponents.BeginUpdate();
  TreeComponents.SetShowRoot(show);
  for (TTreeNode* node = TreeComponents.GetFirstNode(); node; node = node->GetNextSibling()) {
    if (show) {
      node->Expand(true);
    } else {
      node->Collapse(true);
    }
  }
  // Opening a node scrolls its children into view, which leaves the tree showing the end of
  // the last component: show its beginning, as before the box was ticked.
  if (TTreeNode* first = TreeComponents.GetFirstNode()) first->MakeVisible();
  TreeComponents.EndUpdate();
}

void TFormSetup::UpdateRequired() {
  vantrell::UpdateRequired(Script.Components);
  UpdateStateImages(ComponentNodes, Script.Components);
  // Top-level nodes only: detail nodes carry no state image.
  for (TTreeNode* node = TreeComponents.GetFirstNode(); node; node = node->GetNextSibling()) {
    if (const auto* c = static_cast<const TComponentData*>(node->Data()))
      node->SetStateIndex(ComponentStateImage(*c));
  }
}

void TFormSetup::BuildComponentTree(bool only_optional) {
  ComponentNodes = vantrell::BuildComponentTree(Script.Components, only_optional);
  // The detail nodes go with the old nodes.
  DetailNodesBuilt = false;
  TreeComponents.BeginUpdate();
  TreeComponents.Clear();
  for (const ComponentTreeNode& n : ComponentNodes) {
    TTreeNode* node = TreeComponents.AddChild(nullptr, n.Text);
    node->SetImageIndex(n.ImageIndex);
    node->SetSelectedIndex(n.SelectedIndex);
    node->SetStateIndex(n.StateIndex);
    node->SetData(&Script.Components[n.Component]);
  }
  TreeComponents.EndUpdate();
}

}  // namespace vantrell
