#include "core/util/ansi_case.h"

#include <array>
#include <cstdint>

namespace vantrell {
namespace {

constexpr uint8_t CapitalOf(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  // 0xF7 is the division sign, which has no capital.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<uint8_t>(c - 32);
  if (c == 0x9A || c == 0x9C || c == 0x9E) return static_cast<uint8_t>(c - 16);
  if (c == 0xFF) return 0x9F;
  return c;
}

struct CaseTables {
  std::array<uint8_t, 256> upper{};
  std::array<uint8_t, 256> lower{};
};

// Lower case is the same letter pairs read the other way, so both come from CapitalOf.
constexpr CaseTables MakeCaseTables() {
  CaseTables t;
  for (int c = 0; c < 256; ++c) t.upper[c] = t.lower[c] = static_cast<uint8_t>(c);
  for (int c = 0; c < 256; ++c) {
    const uint8_t capital = CapitalOf(static_cast<uint8_t>(c));
    if (capital == c) continue;
    t.upper[c] = capital;
    t.lower[capital] = static_cast<uint8_t>(c);
  }
  return t;
}

constexpr CaseTables kCase = MakeCaseTables();

uint8_t UpperByte(char ch) { return kCase.upper[static_cast<uint8_t>(ch)]; }

std::string Mapped(const std::string& text, const std::array<uint8_t, 256>& table) {
  std::string out = text;
  for (char& ch : out) ch = static_cast<char>(table[static_cast<uint8_t>(ch)]);
  return out;
}

}  // namespace

std::string AnsiUpperCase(const std::string& text) { return Mapped(text, kCase.upper); }

std::string AnsiLowerCase(const std::string& text) { return Mapped(text, kCase.lower); }

bool AnsiSameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (UpperByte(a[i]) != UpperByte(b[i])) return false;
  }
  return true;
}

int AnsiCompareText(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int d = int(UpperByte(a[i])) - int(UpperByte(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

}  // namespace vantrell
