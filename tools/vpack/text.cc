#include "tools/vpack/text.h"

#include <cstdint>

#include "core/util/ansi_case.h"

namespace vantrell::vpack {
namespace {

// Unicode code points of the bytes 0x80..0x9F in Windows-1252 (0 where unassigned).
constexpr uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

uint32_t CodePointOf(uint8_t b) {
  if (b >= 0x80 && b < 0xA0) return kHigh[b - 0x80] ? kHigh[b - 0x80] : b;
  return b;
}

}  // namespace

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

bool NextUtf8CodePoint(const std::string& s, size_t& i, uint32_t& cp) {
  auto b = static_cast<uint8_t>(s[i]);
  int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (extra < 0 || s.size() - i <= static_cast<size_t>(extra)) return false;
  cp = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    auto c = static_cast<uint8_t>(s[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    cp = cp << 6 | (c & 0x3F);
  }
  static constexpr uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
  if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  i += static_cast<size_t>(extra) + 1;
  return true;
}


bool IsValidUtf8(const std::string& text) {
  uint32_t cp;
  for (size_t i = 0; i < text.size();)
    if (!NextUtf8CodePoint(text, i, cp)) return false;
  return true;
}

std::optional<std::string> Utf8ToAnsi(const std::string& utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    uint32_t cp;
    if (!NextUtf8CodePoint(utf8, i, cp)) return std::nullopt;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    int found = -1;
    for (int k = 0; k < 32; ++k)
      if (kHigh[k] == cp) found = k;
    if (found < 0) return std::nullopt;
    out.push_back(static_cast<char>(0x80 + found));
  }
  return out;
}

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (char c : ansi) AppendUtf8(out, CodePointOf(static_cast<uint8_t>(c)));
  return out;
}

std::string EscapeControls(const std::string& utf8) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto b = static_cast<uint8_t>(utf8[i]);
    uint32_t control = 0x100;  // none
    if (b < 0x20 || b == 0x7F) control = b;
    else if (b == 0xC2 && i + 1 < utf8.size() && static_cast<uint8_t>(utf8[i + 1]) >= 0x80 &&
             static_cast<uint8_t>(utf8[i + 1]) < 0xA0)
      control = static_cast<uint8_t>(utf8[++i]);
    if (control == 0x100) out.push_back(utf8[i]);
    else if (control == '\r') out += "\\r";
    else if (control == '\n') out += "\\n";
    else if (control == '\t') out += "\\t";
    else out += {'\\', 'x', hex[control >> 4], hex[control & 15]};
  }
  return out;
}

std::string Printable(const std::string& ansi) { return EscapeControls(AnsiToUtf8(ansi)); }

std::filesystem::path PathFromUtf8(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8OfPath(const std::filesystem::path& path) {
  std::u8string u = path.u8string();
  return std::string(u.begin(), u.end());
}

std::string FoldCase(const std::string& text) {
  // Lower case of the upper case: two texts fold alike exactly when the engine's AnsiSameText
  // calls them the same.
  return AnsiLowerCase(AnsiUpperCase(text));
}

std::string JsonString(const std::string& ansi) {
  std::string out = "\"";
  for (char c : ansi) {
    auto b = static_cast<uint8_t>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (b < 0x20) {
          static const char hex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(hex[b >> 4]);
          out.push_back(hex[b & 15]);
        } else {
          AppendUtf8(out, CodePointOf(b));
        }
    }
  }
  return out + "\"";
}

}  // namespace vantrell::vpack
