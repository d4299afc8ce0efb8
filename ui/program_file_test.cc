#include "ui/program_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace vantrell {
namespace {

TEST(ProgramFile, IsTheRunningProgramsFullPath) {
  const std::string path = ProgramPath();
  ASSERT_GT(path.size(), 3u);
  EXPECT_EQ(path.substr(1, 2), ":\\") << path;
  EXPECT_EQ(path.substr(path.rfind('\\') + 1), "ui_tests.exe") << path;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  EXPECT_FALSE(attributes & FILE_ATTRIBUTE_DIRECTORY) << path;
  EXPECT_EQ(path.find('\0'), std::string::npos) << "no terminating zero inside";
}

}  // namespace
}  // namespace vantrell
