#pragma once
// The background settings block as the background window takes it. The block's own reader lives
// in core/; this header keeps its constants out of the window code, whose font styles share
// their names.

#include <array>
#include <cstdint>
#include <string>

namespace vantrell {

struct BackgroundFontLook {
  std::string Name;
  uint32_t Color = 0;  // a colour value as fonts take it (system colours allowed)
  int Points = 0;
  unsigned Style = 0;  // bold 1, italic 2, underline 4, strike-out 8, as TFontStyle
};

struct BackgroundLook {
  uint32_t TopColor = 0, BottomColor = 0;  // 0x00BBGGRR
  uint32_t TopShadowColor = 0, BottomShadowColor = 0;
  bool ImageTransparent = false, TopShadowVisible = false, BottomShadowVisible = false;
  BackgroundFontLook TopFont, BottomFont;
};

// Throws EPackageDamaged when a font name's length byte exceeds 31.
BackgroundLook ReadBackgroundLook(const std::array<uint8_t, 95>& block);

}  // namespace vantrell
