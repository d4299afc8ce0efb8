#include "core/files/file_names.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(PlainNameTest, RefusesWhatLeavesItsFolderAndDevices) {
  struct Case {
    const char* name;
    const char* problem;  // part of the clause; nullptr: the name is fine
  } cases[] = {
      {"readme.txt", nullptr},
      {"notes..txt", nullptr},
      {"v1.2", nullptr},
      {".hidden", nullptr},
      {"...and more", nullptr},
      {"console.txt", nullptr},
      {"com10.txt", nullptr},
      {"LPT", nullptr},
      {"", nullptr},
      {"..\\evil.dll", "path separator"},
      {"a/b", "path separator"},
      {"C:evil.dll", "drive or a stream"},
      {"readme.txt:stream", "drive or a stream"},
      {".", "its folder or the one above"},
      {"..", "its folder or the one above"},
      {". .", "its folder or the one above"},
      {"... ", "its folder or the one above"},
      {"x. ", "ends with a blank or a point"},
      {"readme.", "ends with a blank or a point"},
      {"setup.exe ", "ends with a blank or a point"},
      {"CON", "device"},
      {"aux.txt", "device"},
      {"LPT1.log", "device"},
      {"nul .ini", "device"},
      {"Com9", "device"},
      {"COM\xB9.txt", "device"},
      {"conout$", "device"},
      {"CLOCK$.x", "device"},
  };
  for (const Case& c : cases) {
    std::optional<std::string> problem = PlainNameProblem(c.name);
    if (!c.problem) {
      EXPECT_FALSE(problem) << '"' << c.name << "\": " << *problem;
      continue;
    }
    ASSERT_TRUE(problem) << '"' << c.name << '"';
    EXPECT_NE(problem->find(c.problem), std::string::npos) << '"' << c.name << "\": " << *problem;
  }
}

TEST(WindowsNameTest, RefusesWhatWindowsWouldChangeOrRefuse) {
  struct Case {
    const char* name;
    const char* problem;  // the whole clause; nullptr: the name is fine
  } cases[] = {
      {"readme.txt", nullptr},
      {".hidden", nullptr},
      {"a b", nullptr},
      {"COM10", nullptr},
      {"", "it is empty"},
      {".", "it is '.'"},
      {"..", "it is '..'"},
      {"a\tb", "it holds a control character"},
      {"a\\b", "it holds a path separator '\\'"},
      {"a/b", "it holds a path separator '/'"},
      {"C:x", "it holds ':'"},
      {"a*", "it holds '*', which Windows does not allow in file names"},
      {"a?b", "it holds '?', which Windows does not allow in file names"},
      {"\"q\"", "it holds '\"', which Windows does not allow in file names"},
      {"<a>", "it holds '<', which Windows does not allow in file names"},
      {"a|b", "it holds '|', which Windows does not allow in file names"},
      {"readme.", "it ends with a blank or a point, which Windows drops"},
      {"readme ", "it ends with a blank or a point, which Windows drops"},
      {"nul.txt", "it is the name of a device"},
      {"lpt\xB3", "it is the name of a device"},
      {"COM\xB2.log", "it is the name of a device"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> problem = WindowsNameProblem(c.name);
    EXPECT_EQ(problem.value_or("(none)"), c.problem ? c.problem : "(none)") << '"' << c.name << '"';
  }
}

}  // namespace
}  // namespace vantrell
