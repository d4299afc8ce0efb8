#include "core/folders/ansi_case.h"

#include <cstdint>

namespace vantrell {
namespace {

uint8_t UpperByte(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  // 0xF7 is the division sign, which has no capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<uint8_t>(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

}  // namespace

std::string AnsiUpperCase(const std::string& text) {
  std::string out = text;
  for (char& ch : out) ch = static_cast<char>(UpperByte(static_cast<uint8_t>(ch)));
  return out;
}

bool AnsiSameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperByte(static_cast<uint8_t>(a[i])) != UpperByte(static_cast<uint8_t>(b[i]))) return false;
  }
  return true;
}

}  // namespace vantrell
