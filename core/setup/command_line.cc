#include "core/setup/command_line.h"

#include <algorithm>

namespace vantrell {
namespace {

class ParamReader {
 public:
  explicit ParamReader(const std::string& line)
      : line_(line), end_(std::min(line.find('\0'), line.size())) {}

  // The next argument; empty at the end of the line.
  std::string Next() {
    // Blanks and empty quote pairs before an argument are passed over alike.
    for (;;) {
      while (pos_ < end_ && IsSeparator(line_[pos_])) ++pos_;
      if (At(pos_) == '"' && At(pos_ + 1) == '"') {
        pos_ += 2;
      } else {
        break;
      }
    }
    std::string param;
    while (pos_ < end_ && !IsSeparator(line_[pos_])) {
      if (line_[pos_] == '"') {
        ++pos_;
        while (pos_ < end_ && line_[pos_] != '"') param += line_[pos_++];
        if (pos_ < end_) ++pos_;
      } else {
        param += line_[pos_++];
      }
    }
    return param;
  }

 private:
  static bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= ' '; }
  char At(size_t i) const { return i < end_ ? line_[i] : '\0'; }

  const std::string& line_;
  const size_t end_;
  size_t pos_ = 0;
};

}  // namespace

std::vector<std::string> ParseParameters(const std::string& command_line) {
  ParamReader reader(command_line);
  reader.Next();  // the program name
  std::vector<std::string> params;
  // Only the end of the line gives an empty argument, since empty quote pairs are passed over.
  for (std::string param = reader.Next(); !param.empty(); param = reader.Next()) {
    params.push_back(std::move(param));
  }
  return params;
}

}  // namespace vantrell
