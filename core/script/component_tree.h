#pragma once
// What the component tree shows at its top level, as a value: one node per listed component, in
// list order, with its text and pictures. The window's tree control is filled from it.

#include <cstddef>
#include <string>
#include <vector>

#include "core/script/components.h"

namespace vantrell {

// Pictures of the tree's node image list.
inline constexpr int kImageComponent = 0;
inline constexpr int kImageFolderClosed = 1;
inline constexpr int kImageFolderOpen = 2;
inline constexpr int kImageFile = 3;
inline constexpr int kImageShortcut = 4;
inline constexpr int kImageInternetShortcut = 5;

struct ComponentTreeNode {
  size_t Component = 0;  // index in the component list
  std::string Text;      // the component's Name
  int ImageIndex = kImageComponent;
  int SelectedIndex = kImageComponent;
  int StateIndex = 0;  // ComponentStateImage
};

// The top-level nodes: every component when `only_optional` is false, else the optional ones;
// never sorted.
std::vector<ComponentTreeNode> BuildComponentTree(const std::vector<TComponentData>& components,
                                                  bool only_optional);

// Sets each node's state image from its component again (after UpdateRequired).
void UpdateStateImages(std::vector<ComponentTreeNode>& nodes,
                       const std::vector<TComponentData>& components);

}  // namespace vantrell
