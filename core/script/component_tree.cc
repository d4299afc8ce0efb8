#include "core/script/component_tree.h"

namespace vantrell {

std::vector<ComponentTreeNode> BuildComponentTree(const std::vector<TComponentData>& components,
                                                  bool only_optional) {
  std::vector<ComponentTreeNode> nodes;
  for (size_t i = 0; i < components.size(); ++i) {
    const TComponentData& c = components[i];
    if (only_optional && !c.Optional) continue;
    ComponentTreeNode node;
    node.Component = i;
    node.Text = c.Name;
    node.StateIndex = ComponentStateImage(c);
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void UpdateStateImages(std::vector<ComponentTreeNode>& nodes,
                       const std::vector<TComponentData>& components) {
  for (ComponentTreeNode& node : nodes)
    if (node.Component < components.size()) node.StateIndex = ComponentStateImage(components[node.Component]);
}

}  // namespace vantrell
