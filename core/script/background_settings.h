#pragma once
// The 95-byte background settings block: gradient and shadow colours, switches and two fonts.

#include <array>
#include <cstdint>
#include <string>

namespace vantrell {

inline constexpr size_t kFontRecordSize = 38;
inline constexpr size_t kFontNameMax = 31;

// Style bits of a font record.
inline constexpr uint8_t kFontBold = 1;
inline constexpr uint8_t kFontItalic = 2;
inline constexpr uint8_t kFontUnderline = 4;
inline constexpr uint8_t kFontStrikeOut = 8;

struct FontRecord {
  std::string Name;  // at most 31 characters
  uint32_t Color = 0;
  uint8_t Size = 0;  // points
  uint8_t Style = 0;
};

struct TBackgroundSettings {
  uint32_t BackgroundTopColor = 0;  // 0x00BBGGRR
  uint32_t BackgroundBottomColor = 0;
  uint32_t TopShadowColor = 0;
  uint32_t BottomShadowColor = 0;
  bool ImageTransparent = false;
  bool TopShadowVisible = false;
  bool BottomShadowVisible = false;
  FontRecord TopFont;
  FontRecord BottomFont;
};

// Throws EPackageDamaged when a font name's length byte exceeds 31.
TBackgroundSettings ParseBackgroundSettings(const std::array<uint8_t, 95>& bytes);

// The 95 bytes; the unused rest of each font name is zero. Throws Exception for a font name
// longer than 31 characters.
std::string EncodeBackgroundSettings(const TBackgroundSettings& settings);

}  // namespace vantrell
