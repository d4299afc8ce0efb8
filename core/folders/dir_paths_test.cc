#include "core/folders/dir_paths.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace vantrell {
namespace {

TEST(DirPathsTest, DirTypeFilter) {
  struct Case {
    const char* name;
    TDirTypes types;
    std::uint32_t attributes;
    bool accepted;
  };
  const std::uint32_t kReadOnly = 0x01;
  const Case cases[] = {
      {"all takes hidden system", {dtNormal, dtAll}, kAttrHidden | kAttrSystem, true},
      {"picker drops hidden", {dtArchive, dtNormal}, kAttrHidden, false},
      {"picker drops system", {dtArchive, dtNormal}, kAttrSystem, false},
      {"picker takes archive", {dtArchive, dtNormal}, kAttrArchive, true},
      {"picker takes read-only", {dtArchive, dtNormal}, kReadOnly, true},
      {"picker takes plain", {dtArchive, dtNormal}, 0, true},
      {"empty set takes nothing", {}, 0, false},
      {"empty set drops archive", {}, kAttrArchive, false},
      {"hidden only takes hidden", {dtHidden}, kAttrHidden, true},
      {"hidden only drops plain", {dtHidden}, 0, false},
      {"hidden only drops hidden archive", {dtHidden}, kAttrHidden | kAttrArchive, false},
      {"read-only member means nothing", {dtReadOnly}, kReadOnly, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchesDirTypes(c.attributes, c.types), c.accepted) << c.name;
}

TEST(DirPathsTest, DriveKinds) {
  EXPECT_TRUE(DriveKindWanted(3, {drtFixed}));
  EXPECT_FALSE(DriveKindWanted(2, {drtFixed}));
  EXPECT_FALSE(DriveKindWanted(5, {drtFixed}));
  EXPECT_TRUE(DriveKindWanted(5, {drtCDRom}));
  EXPECT_TRUE(DriveKindWanted(1, {})) << "no root directory is always listed";
  EXPECT_TRUE(DriveKindWanted(7, {})) << "kinds unknown to the filter are always listed";
  for (unsigned kind = 0; kind <= 6; ++kind) EXPECT_TRUE(DriveKindWanted(kind, kAllDriveTypes));
}

TEST(DirPathsTest, RecycleBin) {
  struct Case {
    const char* path;
    bool below;
  };
  const Case cases[] = {
      {"C:\\RECYCLED\\", false},
      {"C:\\RECYCLED\\X\\", true},
      {"C:\\Recycler\\S-1-5\\", true},
      {"C:\\DATA\\RECYCLED\\", false},
      {"C:\\DATA\\RECYCLEDX\\", false},
      {"C:\\RECYCLER\\A\\RECYCLED\\", true},
      {"C:\\PROGRAM FILES\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsBelowRecycleBin(c.path), c.below) << c.path;
}

TEST(DirPathsTest, PathHelpers) {
  EXPECT_EQ(CountBackslashes("C:\\A\\B\\"), 3);
  EXPECT_EQ(PathPrefix("C:\\A\\B\\", 1), "C:\\");
  EXPECT_EQ(PathPrefix("C:\\A\\B\\", 2), "C:\\A\\");
  EXPECT_EQ(PathPrefix("C:\\A\\B", 5), "C:\\A\\B");
  EXPECT_EQ(AddBackslash(""), "");
  EXPECT_EQ(AddBackslash("C:"), "C:\\");
  EXPECT_EQ(AddBackslash("C:\\"), "C:\\");
  EXPECT_EQ(RemoveBackslash("C:\\A\\\\"), "C:\\A\\");
  EXPECT_EQ(RemoveBackslash(""), "");
  EXPECT_EQ(LastElement("C:\\A\\Common Files\\"), "Common Files");
  EXPECT_EQ(LastElement("abc"), "abc");
}

TEST(DirPathsTest, TrailingBackslashes) {
  const struct {
    const char* in;
    const char* one_less;  // RemoveBackslash
    const char* none;      // RemoveTrailingBackslashes
  } kCases[] = {
      {"", "", ""},
      {"\\", "", "\\"},
      {"C:\\", "C:", "C:\\"},
      {"C:\\\\", "C:\\", "C:\\"},
      {"C:\\A\\\\", "C:\\A\\", "C:\\A"},
      {"C:\\A", "C:\\A", "C:\\A"},
      {"C:\\A/", "C:\\A/", "C:\\A/"},
      {"\\\\server\\", "\\\\server", "\\\\server"},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(RemoveBackslash(c.in), c.one_less) << c.in;
    EXPECT_EQ(RemoveTrailingBackslashes(c.in), c.none) << c.in;
  }
}

TEST(DirPathsTest, WalkUpOneStep) {
  struct Case {
    const char* path;
    const char* parent;
  };
  const Case cases[] = {
      {"C:\\a\\b", "C:\\a"}, {"C:\\a", "C:"}, {"C:", "C:"}, {"abc", ""},
      {"", ""},              {"C:\\a\\", "C:\\a"}, {"\\\\srv\\share", "\\\\srv"},
  };
  for (const Case& c : cases) EXPECT_EQ(ParentForWalk(c.path), c.parent) << c.path;
}

TEST(DirPathsTest, NearestExistingFolder) {
  const std::set<std::string> existing = {"C:", "C:\\Program Files", "C:\\Program Files\\A"};
  auto exists = [&](const std::string& path) { return existing.count(path) > 0; };
  struct Case {
    const char* typed;
    const char* nearest;
  };
  const Case cases[] = {
      {"C:\\Program Files\\App", "C:\\Program Files"},
      {"C:\\Program Files\\App\\Sub\\", "C:\\Program Files"},
      {"C:\\Program Files\\A\\", "C:\\Program Files\\A"},
      {"Q:\\x", "Q:"},
      {"abc", ""},
      {"", ""},
      {"\\\\server\\share\\dir", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NearestExistingFolder(c.typed, exists), c.nearest) << c.typed;
}

TEST(DirPathsTest, LongTypedPathEndsItsWalk) {
  std::string typed = "C:";
  for (int i = 0; i < 200; ++i) typed += "\\" + std::string(255, 'x');
  int asked = 0;
  auto exists = [&](const std::string&) { return ++asked, false; };
  EXPECT_EQ(NearestExistingFolder(typed, exists), "C:");
  EXPECT_EQ(asked, 201) << "one question per level, then the drive";
}

}  // namespace
}  // namespace vantrell
