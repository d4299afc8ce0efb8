#include "core/wizard/size_line.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(SizeLineTest, SizeTextUnitsAndLimits) {
  struct Case {
    int64_t bytes;
    char separator;
    const char* text;
  } const cases[] = {
      {0, '.', "0.00 kB"},
      {1023, '.', "1.00 kB"},
      {1048576, '.', "1024.00 kB"},  // the limits are strict
      {1048577, '.', "1.00 MB"},
      {1073741824, '.', "1024.00 MB"},
      {1073741825, '.', "1.00 GB"},
      {int64_t{3} << 31, ',', "6,00 GB"},  // beyond a signed 32-bit total
      {int64_t{65535} * 0xFFFFFFFFu, '.', "262140.00 GB"},
      {128, '.', "0.13 kB"},  // 0.125: half away from zero
      {1536, ',', "1,50 kB"},
      {-5, '.', "0.00 kB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes, c.separator), c.text) << c.bytes;
}

TEST(SizeLineTest, FreeSpaceShare) {
  struct Case {
    const char* name;
    int64_t bytes, free_bytes;
    int32_t share;
  } const cases[] = {
      {"a quarter", 250, 1000, 25},
      {"divided by free div 100", 1000, 199, 1000},
      {"nothing to install", 0, 1000, 0},
      {"unknown free space", 1000, -1, 0},
      {"few free bytes: the exact share", 10, 50, 20},
      {"an empty drive", 10, 0, 100},
      {"nothing on an empty drive", 0, 0, 0},
      {"beyond the int range", int64_t{1} << 50, 1 << 20, 2147483647},
      {"a drive beyond 4 GiB", int64_t{1} << 31, int64_t{1} << 34, 12},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeSpaceShare(c.bytes, c.free_bytes), c.share) << c.name;
}

}  // namespace
}  // namespace vantrell
