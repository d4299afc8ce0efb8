#include "core/folders/accelerators.h"
#include "core/util/function_ref.h"

namespace vantrell {

std::string StripAccelerators(const std::string& text,
                              FunctionRef<bool(unsigned char)> is_lead_byte,
                              bool far_east) {
  std::string result = text;
  size_t i = 0;
  while (i < result.size()) {
    const auto ch = static_cast<unsigned char>(result[i]);
    if (is_lead_byte && is_lead_byte(ch)) {
      i += 2;
      continue;
    }
    if (ch != '&') {
      ++i;
      continue;
    }
    if (far_east && i > 0 && result[i - 1] == '(' && i + 2 < result.size() &&
        result[i + 2] == ')') {
      // "(&X)": the four characters go, and the text after them is examined from the start.
      result.erase(i - 1, 4);
      --i;
      continue;
    }
    result.erase(i, 1);
    // The character that moved into the marker's place is kept as it is ("&&" gives "&").
    ++i;
  }
  return result;
}

}  // namespace vantrell
