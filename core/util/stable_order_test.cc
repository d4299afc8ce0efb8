#include "core/util/stable_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrell {
namespace {

struct OrderCase {
  const char* name;
  std::vector<std::string> items;  // sorted by their first letter only
  std::vector<size_t> expected;
};

TEST(StableOrderTest, SortsByTheComparisonAndKeepsEqualItemsInTheirOrder) {
  const OrderCase cases[] = {
      {"none", {}, {}},
      {"one", {"a"}, {0}},
      {"sorted already", {"a1", "b1", "c1"}, {0, 1, 2}},
      {"reversed", {"c1", "b1", "a1"}, {2, 1, 0}},
      {"equal keys keep their order", {"b1", "a1", "b2", "a2", "b3"}, {1, 3, 0, 2, 4}},
      {"all equal", {"x3", "x1", "x2"}, {0, 1, 2}},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto by_first_letter = [&](size_t a, size_t b) { return c.items[a][0] < c.items[b][0]; };
    EXPECT_EQ(StableOrder(c.items.size(), by_first_letter), c.expected);
  }
}

// More items than the sort handles by insertion, so that its merging is exercised too.
TEST(StableOrderTest, KeepsEqualItemsInOrderInALongList) {
  std::vector<int> keys;
  for (int i = 0; i < 1000; ++i) keys.push_back((i * 7919) % 13);
  const std::vector<size_t> order = StableOrder(keys.size(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  ASSERT_EQ(order.size(), keys.size());
  for (size_t i = 1; i < order.size(); ++i) {
    const int before = keys[order[i - 1]], after = keys[order[i]];
    ASSERT_TRUE(before < after || (before == after && order[i - 1] < order[i])) << i;
  }
}

}  // namespace
}  // namespace vantrell
