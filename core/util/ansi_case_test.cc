#include "core/util/ansi_case.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(AnsiCaseTest, UpperCaseByCodePageLetters) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"ascii", "%appFolder%\\x1", "%APPFOLDER%\\X1"},
      {"latin1 letters", "\xE0\xE9\xFE", "\xC0\xC9\xDE"},
      {"division sign has no capital", "\xF7", "\xF7"},
      {"sharp s has no capital", "\xDF", "\xDF"},
      {"s caron, oe, z caron", "\x9A\x9C\x9E", "\x8A\x8C\x8E"},
      {"y diaeresis", "\xFF", "\x9F"},
      {"micro sign stays", "\xB5", "\xB5"},
      {"zero bytes kept", std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) EXPECT_EQ(AnsiUpperCase(c.text), c.expected) << c.name;
}

TEST(AnsiCaseTest, LowerCase) {
  EXPECT_EQ(AnsiLowerCase("OPEN Print"), "open print");
  EXPECT_EQ(AnsiLowerCase("\xC4\xD6\xDC\xD7\x8A"), "\xE4\xF6\xFC\xD7\x9A");
}

TEST(AnsiCaseTest, SameTextIgnoresCaseOnly) {
  EXPECT_TRUE(AnsiSameText("%Donn\xE9" "es%", "%DONN\xC9" "ES%"));
  EXPECT_TRUE(AnsiSameText("", ""));
  EXPECT_FALSE(AnsiSameText("%A%", "%A%x"));
  EXPECT_FALSE(AnsiSameText("%A%", "%B%"));
}

}  // namespace
}  // namespace vantrell
