#include "core/script/background_settings.h"

#include "core/util/byte_order.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

FontRecord ParseFont(const uint8_t* p, const char* which) {
  FontRecord font;
  if (p[0] > kFontNameMax)
    throw EPackageDamaged(std::string("The background settings of the setup package are damaged: ") +
                          "the " + which + " font name is " + std::to_string(p[0]) +
                          " characters long (at most 31).");
  font.Name.assign(reinterpret_cast<const char*>(p + 1), p[0]);
  font.Color = LoadU32(p + 32);
  font.Size = p[36];
  font.Style = p[37];
  return font;
}

void AppendFont(std::string& out, const FontRecord& font) {
  if (font.Name.size() > kFontNameMax)
    throw Exception("Font name '" + font.Name + "' is longer than 31 characters");
  std::string name(32, '\0');
  name[0] = static_cast<char>(font.Name.size());
  font.Name.copy(name.data() + 1, font.Name.size());
  out += name;
  AppendU32(out, font.Color);
  out.push_back(static_cast<char>(font.Size));
  out.push_back(static_cast<char>(font.Style));
}

}  // namespace

TBackgroundSettings ParseBackgroundSettings(const std::array<uint8_t, 95>& b) {
  TBackgroundSettings s;
  s.BackgroundTopColor = LoadU32(&b[0]);
  s.BackgroundBottomColor = LoadU32(&b[4]);
  s.TopShadowColor = LoadU32(&b[8]);
  s.BottomShadowColor = LoadU32(&b[12]);
  s.ImageTransparent = b[16] != 0;
  s.TopShadowVisible = b[17] != 0;
  s.BottomShadowVisible = b[18] != 0;
  s.TopFont = ParseFont(&b[19], "top");
  s.BottomFont = ParseFont(&b[19 + kFontRecordSize], "bottom");
  return s;
}

std::string EncodeBackgroundSettings(const TBackgroundSettings& s) {
  std::string out;
  AppendU32(out, s.BackgroundTopColor);
  AppendU32(out, s.BackgroundBottomColor);
  AppendU32(out, s.TopShadowColor);
  AppendU32(out, s.BottomShadowColor);
  out.push_back(s.ImageTransparent ? 1 : 0);
  out.push_back(s.TopShadowVisible ? 1 : 0);
  out.push_back(s.BottomShadowVisible ? 1 : 0);
  AppendFont(out, s.TopFont);
  AppendFont(out, s.BottomFont);
  return out;
}

}  // namespace vantrell
