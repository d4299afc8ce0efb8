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

}  // namespace
}  // namespace vantrell
