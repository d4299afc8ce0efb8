/*
 * Turns the 95-byte settings block into the plain values the background window takes: the parser
 * in core decodes it, and the colours, flags and fonts are copied over.
 */
#include "engine/wizard/background_look.h"

#include "core/script/background_settings.h"

namespace vantrell {
namespace {

BackgroundFontLook LookOf(const FontRecord& record) {
  // Filled in declaration order, so the record's Size lands in Points.
  return {record.Name, record.Color, record.Size, record.Style};
}

}  // namespace

BackgroundLook ReadBackgroundLook(const std::array<uint8_t, 95>& block) {
  TBackgroundSettings s = ParseBackgroundSettings(block);
  BackgroundLook look;
  look.TopColor = s.BackgroundTopColor;
  look.BottomColor = s.BackgroundBottomColor;
  look.TopShadowColor = s.TopShadowColor;
  look.BottomShadowColor = s.BottomShadowColor;
  look.ImageTransparent = s.ImageTransparent;
  look.TopShadowVisible = s.TopShadowVisible;
  look.BottomShadowVisible = s.BottomShadowVisible;
  look.TopFont = LookOf(s.TopFont);
  look.BottomFont = LookOf(s.BottomFont);
  return look;
}

}  // namespace vantrell
