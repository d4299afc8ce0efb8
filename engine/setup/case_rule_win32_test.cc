/*
 * Compares the engine's case functions, with the system's rule installed, to the system's own
 * conversion, then tries a case-blind list and empty texts. The rule is shared by the whole
 * program, so the fixture installs it before each test and puts the table rule back afterwards.
 */
#include "engine/setup/case_rule_win32.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <string>

#include "core/util/ansi_case.h"
#include "core/util/sorted_strings.h"

namespace vantrell {
namespace {

struct Win32CaseRuleTest : testing::Test {
  Win32CaseRuleTest() { InstallWin32CaseRule(); }
  ~Win32CaseRuleTest() override { SetCaseRule(TableCaseRule()); }
};

// Every byte, one at a time and as one text, as the system converts it.
TEST_F(Win32CaseRuleTest, AgreesWithTheSystemForEveryByte) {
  std::string all(256, '\0');
  for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
  std::string upper = all, lower = all;
  CharUpperBuffA(upper.data(), 256);
  CharLowerBuffA(lower.data(), 256);
  EXPECT_EQ(AnsiUpperCase(all), upper);
  EXPECT_EQ(AnsiLowerCase(all), lower);
  EXPECT_EQ(AnsiUpperCase(all).size(), 256u) << "zero bytes inside the text are kept";
  for (int c = 0; c < 256; ++c) {
    // Checks comparison too, which could go wrong separately from conversion.
    EXPECT_TRUE(AnsiSameText(std::string(1, all[c]), std::string(1, upper[c]))) << c;
  }
}

TEST_F(Win32CaseRuleTest, CaseBlindListsAndEmptyTexts) {
  TSortedStrings list;
  EXPECT_TRUE(list.Add("C:\\Program Files\\App\\a.dll"));
  // Differs from the first path only in case, so it is refused as a duplicate.
  EXPECT_FALSE(list.Add("c:\\PROGRAM FILES\\app\\A.DLL"));
  EXPECT_EQ(AnsiUpperCase(""), "");
  EXPECT_EQ(AnsiCompareText("", "a"), -1);
}

}  // namespace
}  // namespace vantrell
