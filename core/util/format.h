#pragma once
// The engine's string formatter: directives % [index :] [-] [width] [. precision] type with the
// types s, d, u, x and %%.

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace vantrell {

// Widths and precisions above this raise EConvertError: a format string from a package must not
// make the engine allocate without bound.
inline constexpr int kMaxFormatWidth = 65536;

// One argument of Format: a text or an integer. An integer remembers whether its type is 64 bits
// wide, which decides how %u and %x show a negative value.
class FormatArg {
 public:
  FormatArg(const std::string& text) : is_text_(true), text_(text) {}
  FormatArg(std::string_view text) : is_text_(true), text_(text) {}
  FormatArg(const char* text) : is_text_(true), text_(text ? text : "") {}

  // Every integer type but bool and the character types, which are more likely a mistake.
  template <std::integral T>
    requires(!std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
             !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
             !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
             !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>)
  FormatArg(T value)
      : is_text_(false), integer_(static_cast<int64_t>(value)), wide_(sizeof(T) > 4) {}

  bool IsText() const { return is_text_; }
  const std::string& Text() const { return text_; }
  int64_t Integer() const { return integer_; }
  // The bits %u and %x show: 32 of them for a type of up to 32 bits, else 64.
  uint64_t UnsignedBits() const {
    return wide_ ? static_cast<uint64_t>(integer_)
                 : static_cast<uint64_t>(static_cast<uint32_t>(integer_));
  }

 private:
  bool is_text_;
  std::string text_;
  int64_t integer_ = 0;
  bool wide_ = false;
};

// Formats `format` with `args`. Directives:
//   %%            a percent sign
//   %[i:][-][w][.p]T  T = s (text; p truncates), d (signed integer; p = minimum digits, zero
//                 padded after the sign), u (unsigned), x (hexadecimal, upper-case digits).
// The type letter is case-insensitive. i, w and p may be `*`, taken from the next argument, which
// must be an integer; a negative width or precision from `*` counts as none, an empty index as 0.
// An index sets the position from which the following arguments are taken. Width pads with blanks
// on the left, or on the right after `-`. Arguments left over are ignored; every other byte is
// copied as it is.
// Throws EConvertError "Format '<format>' invalid or incompatible with argument" for a missing
// argument, a type that does not fit its argument, an unknown type, a directive cut short by the
// end of the format, or a width or precision above kMaxFormatWidth.
std::string Format(const std::string& format, std::initializer_list<FormatArg> args);

}  // namespace vantrell
