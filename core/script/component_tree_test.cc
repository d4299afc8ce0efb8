#include "core/script/component_tree.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TComponentData Component(const char* name, bool optional, bool selected, std::vector<uint8_t> deps = {}) {
  TComponentData c;
  c.Name = name;
  c.Optional = optional;
  c.Selected = selected;
  c.Dependencies = std::move(deps);
  return c;
}

std::string Describe(const std::vector<ComponentTreeNode>& nodes) {
  std::string out;
  for (const ComponentTreeNode& n : nodes)
    out += n.Text + "#" + std::to_string(n.Component) + ":" + std::to_string(n.ImageIndex) + "/" +
           std::to_string(n.SelectedIndex) + "/" + std::to_string(n.StateIndex) + " ";
  return out;
}

std::vector<TComponentData> Sample() {
  std::vector<TComponentData> list;
  list.push_back(Component("Program", false, true));
  list.push_back(Component("Help", true, true));
  list.push_back(Component("Runtime", false, false));
  list.push_back(Component("Examples", true, false, {2}));
  list.push_back(Component("Alpha", true, false));
  return list;
}

TEST(ComponentTree, OnlyOptionalNodesInListOrderUnsorted) {
  std::vector<TComponentData> list = Sample();
  UpdateRequired(list);
  EXPECT_EQ(Describe(BuildComponentTree(list, true)), "Help#1:0/0/2 Examples#3:0/0/1 Alpha#4:0/0/1 ");
  EXPECT_EQ(Describe(BuildComponentTree(list, false)),
            "Program#0:0/0/4 Help#1:0/0/2 Runtime#2:0/0/3 Examples#3:0/0/1 Alpha#4:0/0/1 ");
}

TEST(ComponentTree, StateImagesFollowTheClosure) {
  std::vector<TComponentData> list = Sample();
  std::vector<ComponentTreeNode> all = BuildComponentTree(list, false);
  list[3].Selected = true;  // Examples needs Runtime
  UpdateRequired(list);
  UpdateStateImages(all, list);
  EXPECT_EQ(all[2].StateIndex, kStateFixedTicked);
  EXPECT_EQ(all[3].StateIndex, kStateTicked);
  list[3].Selected = false;
  UpdateRequired(list);
  UpdateStateImages(all, list);
  EXPECT_EQ(all[2].StateIndex, kStateFixedUnticked);
}

TEST(ComponentTree, EmptyWhenNothingIsListed) {
  EXPECT_TRUE(BuildComponentTree({}, true).empty());
  std::vector<TComponentData> fixed;
  fixed.push_back(Component("Core", false, true));
  EXPECT_TRUE(BuildComponentTree(fixed, true).empty());
  EXPECT_EQ(BuildComponentTree(fixed, false).size(), 1u);
}

}  // namespace
}  // namespace vantrell
