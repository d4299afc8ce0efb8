#pragma once
// The message table (`Messages`): every user-visible text of the engine, one line of the package's
// first header block per message, indexed from 0.

#include <initializer_list>
#include <string>
#include <vector>

#include "core/util/format.h"

namespace vantrell {

// The highest index the engine uses is 74, so a complete table has at least this many lines.
// The table is not checked against it when filled: a missing message fails where it is used.
inline constexpr int kMinimumMessageCount = 75;

class MessageTable {
 public:
  // Replaces the table with the lines of `inflated_block`. A line ends at CR, LF or CR LF (once);
  // a zero byte ends the whole text; a final line break adds no empty line.
  void Fill(const std::string& inflated_block);

  int size() const { return static_cast<int>(lines_.size()); }

  // Message `index` as it stands. Throws EListError "List index out of bounds (<index>)".
  const std::string& Get(int index) const;

  // Message `index` used as a format string (see vantrell::Format). Throws EListError as Get,
  // EConvertError when the text does not fit the arguments.
  std::string Format(int index, std::initializer_list<FormatArg> args) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace vantrell
