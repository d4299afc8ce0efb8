#include "core/setup/temp_folder.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(TempFolderTest, Rules) {
  const std::string own = "C:\\Dist\\";
  struct Case {
    const char* name;
    std::optional<std::string> system;
    std::string expected;
  };
  const Case cases[] = {
      {"trailing backslash kept", "C:\\Temp\\", "C:\\Temp\\"},
      {"backslash added", "C:\\Temp", "C:\\Temp\\"},
      {"call failed", std::nullopt, own},
      {"empty answer", std::string(), own},
      {"drive root", "D:\\", "D:\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(ChooseTempFolder(c.system, own), c.expected) << c.name;
}

TEST(TempFolderTest, FolderOfAPath) {
  EXPECT_EQ(FolderOf("C:\\Dist\\Setup.exe"), "C:\\Dist\\");
  EXPECT_EQ(FolderOf("Setup.exe"), "");
}

}  // namespace
}  // namespace vantrell
