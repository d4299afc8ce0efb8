#include "tools/vpack/code_page.h"

#include <cstdint>

#include "tools/vpack/text.h"

namespace vantrell::vpack {
namespace {

// Unicode of the bytes 0x80..0xFF (0 where unassigned). Windows-1252 is Latin-1 from 0xA0 on.
constexpr uint16_t k1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
constexpr uint16_t k1250[128] = {
    0x20AC, 0,      0x201A, 0,      0x201E, 0x2026, 0x2020, 0x2021, 0,      0x2030, 0x0160, 0x2039, 0x015A,
    0x0164, 0x017D, 0x0179, 0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A, 0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6,
    0x00A7, 0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B, 0x00B0, 0x00B1, 0x02DB, 0x0142,
    0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C, 0x0154,
    0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7, 0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD,
    0x00CE, 0x010E, 0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7, 0x0158, 0x016E, 0x00DA,
    0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF, 0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F, 0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4,
    0x0151, 0x00F6, 0x00F7, 0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9};

uint32_t CodePointOf(uint8_t b, int code_page) {
  if (b < 0x80) return b;
  uint16_t cp = code_page == kCentralEuropean ? k1250[b - 0x80] : b < 0xA0 ? k1252[b - 0x80] : b;
  return cp ? cp : b;
}

}  // namespace

bool IsKnownCodePage(int code_page) { return code_page == kWestern || code_page == kCentralEuropean; }

std::string CodePageName(int code_page) {
  if (code_page == kWestern) return "Windows-1252 (Western European)";
  if (code_page == kCentralEuropean) return "Windows-1250 (Central European)";
  return "code page " + std::to_string(code_page);
}

std::optional<std::string> EncodeInCodePage(const std::string& utf8, int code_page, std::string* missing) {
  if (missing) missing->clear();
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    size_t start = i;
    uint32_t cp;
    if (!NextUtf8CodePoint(utf8, i, cp)) return std::nullopt;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    int found = -1;
    for (int b = 0x80; b <= 0xFF && found < 0; ++b)
      if (CodePointOf(static_cast<uint8_t>(b), code_page) == cp) found = b;
    if (found < 0) {
      if (missing) *missing = utf8.substr(start, i - start);
      return std::nullopt;
    }
    out.push_back(static_cast<char>(found));
  }
  return out;
}

std::string DecodeFromCodePage(const std::string& bytes, int code_page) {
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) AppendUtf8(out, CodePointOf(static_cast<uint8_t>(c), code_page));
  return out;
}

}  // namespace vantrell::vpack
