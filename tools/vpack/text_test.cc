// Texts for the terminal and letter case of names.
#include "tools/vpack/text.h"

#include <gtest/gtest.h>

#include "tools/vpack/manifest.h"

namespace vantrell::vpack {
namespace {

TEST(Text, PrintableEscapesEveryControl) {
  struct Case {
    const char* name;
    std::string ansi;
    std::string shown;
  } cases[] = {
      {"plain", "Demo 1.0", "Demo 1.0"},
      {"accented letters stay", "\xC4rger", "\xC3\x84rger"},
      {"escape sequence", "a\x1B[31mred", "a\\x1B[31mred"},
      {"bell and backspace", std::string("x\x07\x08y"), "x\\x07\\x08y"},
      {"line breaks and tab", "a\r\nb\tc", "a\\r\\nb\\tc"},
      {"delete", "a\x7F", "a\\x7F"},
      {"unassigned bytes become C1 controls", "a\x81\x9D", "a\\x81\\x9D"},
      {"the euro sign is a letter", "\x80", "\xE2\x82\xAC"},
      {"zero byte", std::string("a\0b", 3), "a\\x00b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Printable(c.ansi), c.shown) << c.name;
  // The single-shift control written as UTF-8 (U+009B) is a control too.
  EXPECT_EQ(EscapeControls("a\xC2\x9B" "2J"), "a\\x9B2J");
}

TEST(Text, FoldCaseFollowsTheAnsiRules) {
  EXPECT_EQ(FoldCase("README.TXT"), "readme.txt");
  EXPECT_EQ(FoldCase("\xC4.txt"), FoldCase("\xE4.txt"));        // Ä and ä
  EXPECT_EQ(FoldCase("\x8A"), FoldCase("\x9A"));                // Š and š
  EXPECT_NE(FoldCase("\xC4.txt"), FoldCase("A.txt"));
}

TEST(Text, ByteSizes) {
  struct Case {
    const char* text;
    std::optional<int64_t> bytes;
  } cases[] = {
      {"1440K", 1440 * 1024},
      {"650 MB", 650LL << 20},
      {"2g", 2LL << 30},
      {"512", 512},
      {"0", 0},
      {"8589934591G", 8589934591LL << 30},
      {"17179869185G", std::nullopt},  // more than 2^63 bytes
      {"9223372036854775807K", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"12 parsecs", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseByteSize(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace vantrell::vpack
