#pragma once
// What the component tree shows at its top level, as a value: one node per listed component, in
// list order, with its text and pictures. The window's tree control is filled from it.

#include <cstddef>
#include <string>
#include <vector>

#include "core/script/components.h"

namespace vantrell {

// The picture of a component node in the tree's node image list.
inline constexpr int kComponentNodeImage = 0;

struct ComponentTreeNode {
  size_t Component = 0;  // index in the component list
  std::string Text;      // the component's Name
  int ImageIndex = kComponentNodeImage;
  int SelectedIndex = kComponentNodeImage;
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
