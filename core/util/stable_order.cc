#include "core/util/stable_order.h"

#include <algorithm>
#include <numeric>

namespace vantrell {

std::vector<size_t> StableOrder(size_t count, FunctionRef<bool(size_t a, size_t b)> less) {
  std::vector<size_t> order(count);
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [less](size_t a, size_t b) { return less(a, b); });
  return order;
}

}  // namespace vantrell
