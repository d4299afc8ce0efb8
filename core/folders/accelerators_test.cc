#include "core/folders/accelerators.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(StripAcceleratorsTest, Markers) {
  struct Case {
    const char* text;
    bool far_east;
    const char* stripped;
  };
  const Case cases[] = {
      {"&Application folder", false, "Application folder"},
      {"Save && exit", false, "Save & exit"},
      {"A&&&B", false, "A&B"},
      {"trailing &", false, "trailing "},
      {"No markers", false, "No markers"},
      {"Folder(&F)", true, "Folder"},
      {"Folder(&F)", false, "Folder(F)"},
      {"(&F) first", true, " first"},
      {"&(F) x", true, "(F) x"},
      {"Folder(&F", true, "Folder(F"},
      {"\xe9l\xe8ve &dossier", false, "\xe9l\xe8ve dossier"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StripAccelerators(c.text, nullptr, c.far_east), c.stripped) << c.text;
  }
}

TEST(StripAcceleratorsTest, TrailByteIsNotAMarker) {
  // 0x81 stands for a lead byte here; the "&" after it is its trail byte.
  auto lead = [](unsigned char ch) { return ch == 0x81; };
  EXPECT_EQ(StripAccelerators("\x81&&X", lead, false), "\x81&X");
  EXPECT_EQ(StripAccelerators("ab\x81", lead, false), "ab\x81") << "a lead byte at the end";
}

}  // namespace
}  // namespace vantrell
