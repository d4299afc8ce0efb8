#include "core/util/format.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

class Formatter {
 public:
  Formatter(const std::string& format, std::initializer_list<FormatArg> args)
      : format_(format), args_(args.begin(), args.end()) {}

  std::string Run() {
    std::string out;
    out.reserve(format_.size());
    while (pos_ < format_.size()) {
      char c = format_[pos_++];
      if (c != '%') {
        out += c;
        continue;
      }
      Directive(out);
    }
    return out;
  }

 private:
  [[noreturn]] void Fail() const {
    throw EConvertError("Format '" + format_ + "' invalid or incompatible with argument");
  }

  char Peek() const {
    if (pos_ >= format_.size()) Fail();
    return format_[pos_];
  }

  const FormatArg& NextArg() {
    if (next_arg_ >= args_.size()) Fail();
    return args_[next_arg_++];
  }

  // Digits or `*` (the next argument, an integer); nothing when neither is there.
  std::optional<int64_t> ReadNumber() {
    if (Peek() == '*') {
      ++pos_;
      const FormatArg& arg = NextArg();
      if (arg.IsText()) Fail();
      return arg.Integer();
    }
    if (Peek() < '0' || Peek() > '9') return std::nullopt;
    int64_t value = 0;
    while (Peek() >= '0' && Peek() <= '9') {
      value = value * 10 + (format_[pos_++] - '0');
      // Stop before the value can overflow; the caller rejects it as too large.
      if (value > kMaxFormatWidth) value = kMaxFormatWidth + 1;
    }
    return value;
  }

  // A width or precision: none when absent or negative.
  int Extent(std::optional<int64_t> number) const {
    if (!number || *number < 0) return -1;
    if (*number > kMaxFormatWidth) Fail();
    return static_cast<int>(*number);
  }

  void Directive(std::string& out) {
    if (Peek() == '%') {
      ++pos_;
      out += '%';
      return;
    }
    // An index and a width look alike until the colon.
    std::optional<int64_t> number = ReadNumber();
    bool left = false;
    int width;
    if (Peek() == ':') {
      ++pos_;
      int64_t index = number.value_or(0);
      if (index < 0) Fail();
      next_arg_ = static_cast<size_t>(index);
      number.reset();
    }
    if (number) {
      width = Extent(number);
    } else {
      if (Peek() == '-') {
        ++pos_;
        left = true;
      }
      width = Extent(ReadNumber());
    }
    int precision = -1;
    if (Peek() == '.') {
      ++pos_;
      std::optional<int64_t> p = ReadNumber();
      precision = p ? Extent(p) : 0;
    }
    char type = Peek();
    ++pos_;
    if (type >= 'a' && type <= 'z') type = static_cast<char>(type - 'a' + 'A');

    std::string text;
    switch (type) {
      case 'S': {
        const FormatArg& arg = NextArg();
        if (!arg.IsText()) Fail();
        text = arg.Text();
        if (precision >= 0 && text.size() > static_cast<size_t>(precision)) text.resize(precision);
        break;
      }
      case 'D': {
        const FormatArg& arg = NextArg();
        if (arg.IsText()) Fail();
        int64_t value = arg.Integer();
        // The magnitude as unsigned, so that the most negative value has one too.
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : value;
        text = (value < 0 ? "-" : "") + Digits(magnitude, 10, precision);
        break;
      }
      case 'U':
      case 'X': {
        const FormatArg& arg = NextArg();
        if (arg.IsText()) Fail();
        text = Digits(arg.UnsignedBits(), type == 'U' ? 10 : 16, precision);
        break;
      }
      default:
        Fail();
    }
    if (width >= 0 && text.size() < static_cast<size_t>(width)) {
      std::string pad(width - text.size(), ' ');
      text = left ? text + pad : pad + text;
    }
    out += text;
  }

  static std::string Digits(uint64_t value, unsigned base, int precision) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buffer[32];
    size_t n = 0;
    do {
      buffer[n++] = kDigits[value % base];
      value /= base;
    } while (value != 0);
    std::string text;
    if (precision > 0 && static_cast<size_t>(precision) > n) text.assign(precision - n, '0');
    while (n > 0) text += buffer[--n];
    return text;
  }

  const std::string& format_;
  std::vector<FormatArg> args_;
  size_t pos_ = 0;
  size_t next_arg_ = 0;
};

}  // namespace

std::string Format(const std::string& format, std::initializer_list<FormatArg> args) {
  return Formatter(format, args).Run();
}

}  // namespace vantrell
