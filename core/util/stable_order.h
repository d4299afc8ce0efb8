#pragma once
// One stable sort for every list the programs sort, instead of one copy of the sorting routine
// per item type and comparison (about 2 KB of code each).
#include <cstddef>
#include <vector>

#include "core/util/function_ref.h"

namespace vantrell {

// The positions 0..count-1 in the order that `less` gives their items; items that compare
// equal keep their original order.
std::vector<size_t> StableOrder(size_t count, FunctionRef<bool(size_t a, size_t b)> less);

}  // namespace vantrell
