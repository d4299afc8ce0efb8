#include "core/setup/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrell {
namespace {

using namespace std::string_literals;

struct ParamCase {
  const char* name;
  std::string command_line;
  std::vector<std::string> params;
};

const ParamCase kParamCases[] = {
    {"empty line", "", {}},
    {"program only", "Setup.exe", {}},
    {"program and trailing blanks", "Setup.exe   ", {}},
    {"one argument", "Setup.exe pkg.dat", {"pkg.dat"}},
    {"two arguments", "Setup.exe a b", {"a", "b"}},
    {"runs of blanks and tabs", "Setup.exe \t a\t\t b  ", {"a", "b"}},
    {"other control bytes separate", "Setup.exe a\001b\037c\rd\ne", {"a", "b", "c", "d", "e"}},
    {"leading blanks before program", "   Setup.exe a", {"a"}},
    {"quoted program with blanks", "\"C:\\Program Files\\Setup.exe\" pkg", {"pkg"}},
    {"quoted path with blanks is one argument",
     "Setup.exe \"C:\\My Files\\a b.pkg\"",
     {"C:\\My Files\\a b.pkg"}},
    {"quotes in the middle", "Setup.exe a\"b c\"d", {"ab cd"}},
    {"two quoted parts", "Setup.exe \"a b\"\"c d\"", {"a bc d"}},
    {"quoted tab kept", "Setup.exe \"a\tb\"", {"a\tb"}},
    {"open quote runs to the end", "Setup.exe \"a b", {"a b"}},
    {"open quote with nothing after", "Setup.exe a \"", {"a"}},
    {"empty quotes passed over", "Setup.exe \"\" a", {"a"}},
    {"several empty pairs passed over", "Setup.exe \"\" \"\"\"\" a", {"a"}},
    {"empty pair only", "Setup.exe \"\"", {}},
    {"empty pair before text joins it", "Setup.exe \"\"a", {"a"}},
    {"empty pair inside an argument removed", "Setup.exe a\"\"b", {"ab"}},
    {"quoted blank is an argument", "Setup.exe \" \" a", {" ", "a"}},
    {"program name with quotes in the middle", "C:\\\"Prog Dir\"\\Setup.exe x", {"x"}},
    {"high bytes are not separators", "Setup.exe \xe9t\xe9 \xa0", {"\xe9t\xe9", "\xa0"}},
    {"zero byte ends the line", "Setup.exe a\0b c"s, {"a"}},
};

TEST(CommandLineTest, ParseParameters) {
  for (const ParamCase& c : kParamCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParseParameters(c.command_line), c.params);
  }
}

}  // namespace
}  // namespace vantrell
