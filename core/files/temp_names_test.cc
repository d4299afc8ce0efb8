#include "core/files/temp_names.h"

#include <gtest/gtest.h>

#include <set>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

TEST(HeaderFileNameTest, PlainNamesOnly) {
  struct Case {
    const char* name;
    bool allowed;
  };
  const Case cases[] = {
      {"readme.txt", true},
      {"Setup Icon.ico", true},
      {"LICENSE", true},
      {"support.v2.dll", true},
      {"console.txt", true},
      {"com10.txt", true},
      {".hidden", true},
      {"", false},
      {"..\\evil.dll", false},
      {"sub\\readme.txt", false},
      {"sub/readme.txt", false},
      {"C:readme.txt", false},
      {"C:\\Windows\\system.ini", false},
      {"readme.txt:stream", false},
      {"..", false},
      {"a..b", true},
      {"notes..txt", true},
      {". .", false},
      {"aux.txt", false},
      {"CON", false},
      {"nul.txt", false},
      {"Com1.dll", false},
      {"LPT9", false},
      {"aux .ini", false},
      {"CONOUT$", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!HeaderFileNameProblem(c.name).has_value(), c.allowed) << '"' << c.name << '"';
  }
}

TEST(HeaderFileNameTest, ProblemNamesTheFile) {
  EXPECT_EQ(*HeaderFileNameProblem("..\\evil.dll"),
            "The file name \"..\\evil.dll\" cannot be used: it holds a path separator.");
}

TEST(NumberedNameTest, CounterBeforeTheExtension) {
  struct Case {
    std::string temp_name;
    int counter;
    std::string expected;
  };
  const Case cases[] = {
      {"C:\\Temp\\readme.txt", 2, "C:\\Temp\\readme2.txt"},
      {"C:\\Temp\\readme.txt", 13, "C:\\Temp\\readme13.txt"},
      {"C:\\Temp\\support.v2.dll", 2, "C:\\Temp\\support.v22.dll"},
      {"C:\\Temp\\LICENSE", 2, "C:\\Temp\\LICENSE2"},
      {"C:\\My.Temp\\LICENSE", 3, "C:\\My.Temp\\LICENSE3"},
      {"C:\\Temp\\.hidden", 2, "C:\\Temp\\2.hidden"},
      {"readme", 2, "readme2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberedName(c.temp_name, c.counter), c.expected) << c.temp_name;
  }
}

TEST(ChooseFreeNameTest, FirstFreeNumber) {
  std::set<std::string> taken;
  auto exists = [&](const std::string& name) { return taken.count(name) != 0; };
  EXPECT_EQ(ChooseFreeName("T\\readme.txt", exists), "T\\readme.txt");
  taken.insert("T\\readme.txt");
  EXPECT_EQ(ChooseFreeName("T\\readme.txt", exists), "T\\readme2.txt");
  taken.insert("T\\readme2.txt");
  taken.insert("T\\readme4.txt");
  EXPECT_EQ(ChooseFreeName("T\\readme.txt", exists), "T\\readme3.txt");
}

TEST(ChooseFreeNameTest, GivesUpInsteadOfLoopingForever) {
  int asked = 0;
  EXPECT_THROW(ChooseFreeName("T\\x.txt", [&](const std::string&) { return ++asked > 0; }),
               EInOutError);
  EXPECT_EQ(asked, kMaxNameCounter);
}

}  // namespace
}  // namespace vantrell
