#pragma once
// Fonts and colours as the controls take them: a font is a description (name, height, style,
// colour) that makes its GDI font on first use; a colour is 0x00BBGGRR or a system colour.

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace vantrell {

// 0x00BBGGRR, or 0x80000000 | COLOR_xxx for a system colour (read when used).
using TColor = std::uint32_t;
inline constexpr TColor kClWindowText = 0x80000000u | COLOR_WINDOWTEXT;
inline constexpr TColor kClBtnFace = 0x80000000u | COLOR_BTNFACE;
inline constexpr TColor kClBtnHighlight = 0x80000000u | COLOR_BTNHIGHLIGHT;
inline constexpr TColor kClBtnShadow = 0x80000000u | COLOR_BTNSHADOW;

// The RGB value of `color`, looking up system colours.
COLORREF ColorToRGB(TColor color);

enum TFontStyle : unsigned {
  kFontBold = 1,
  kFontItalic = 2,
  kFontUnderline = 4,
  kFontStrikeOut = 8,
};

// Copies copy the description; each copy makes its own GDI font.
class TFont {
 public:
  TFont();  // "MS Sans Serif", height -11, window text colour, no style
  TFont(const TFont& other);
  TFont& operator=(const TFont& other);
  TFont(TFont&&) noexcept = default;
  TFont& operator=(TFont&&) noexcept = default;
  ~TFont();

  const std::string& Name() const { return name_; }
  void SetName(const std::string& name);
  // Height in pixels as CreateFontA takes it: negative for the character height.
  int Height() const { return height_; }
  void SetHeight(int height);
  // Size in points at the screen's pixels per inch.
  int Size() const;
  void SetSize(int points);
  unsigned Style() const { return style_; }
  void SetStyle(unsigned style);
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }

  // The GDI font of this description, owned by this object (made again after a change).
  HFONT Handle() const;

  bool operator==(const TFont& other) const;

 private:
  struct DeleteFont {
    void operator()(HFONT font) const { DeleteObject(font); }
  };
  void Changed() { handle_.reset(); }

  std::string name_ = "MS Sans Serif";
  int height_ = -11;
  unsigned style_ = 0;
  TColor color_ = kClWindowText;
  mutable std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteFont> handle_;
};

}  // namespace vantrell
