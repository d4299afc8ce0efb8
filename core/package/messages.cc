#include "core/package/messages.h"

#include <algorithm>

#include "core/util/exceptions.h"

namespace vantrell {

void MessageTable::Fill(const std::string& inflated_block) {
  lines_.clear();
  // The text is a C string: anything after a zero byte is not part of it.
  const size_t end = std::min(inflated_block.find('\0'), inflated_block.size());
  size_t pos = 0;
  while (pos < end) {
    size_t stop = pos;
    while (stop < end && inflated_block[stop] != '\r' && inflated_block[stop] != '\n') ++stop;
    lines_.emplace_back(inflated_block, pos, stop - pos);
    pos = stop;
    if (pos < end && inflated_block[pos] == '\r') ++pos;
    if (pos < end && inflated_block[pos] == '\n') ++pos;
  }
}

const std::string& MessageTable::Get(int index) const {
  if (index < 0 || index >= size()) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return lines_[index];
}

std::string MessageTable::Format(int index, std::initializer_list<FormatArg> args) const {
  return vantrell::Format(Get(index), args);
}

}  // namespace vantrell
