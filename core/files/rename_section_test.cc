#include "core/files/rename_section.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

using Entries = std::vector<std::string>;

TEST(RenameSectionTest, SplitsAtZeroBytes) {
  struct Case {
    const char* name;
    std::string buffer;  // the characters the read returned
    Entries expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one entry", std::string("NUL=C:\\A.TMP\0", 13), {"NUL=C:\\A.TMP"}},
      {"entry without its zero byte", "NUL=C:\\A", {"NUL=C:\\A"}},
      {"two deletions and a replacement",
       std::string("NUL=C:\\A\0C:\\X.DLL=C:\\KWO1.TMP\0NUL=C:\\B\0", 39),
       {"NUL=C:\\A", "C:\\X.DLL=C:\\KWO1.TMP", "NUL=C:\\B"}},
      {"line of another program kept as it is", std::string("; note\0x\0", 9), {"; note", "x"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitProfileSection(c.buffer.data(), c.buffer.size()), c.expected) << c.name;
  }
}

TEST(RenameSectionTest, JoinEndsEveryEntryAndTheList) {
  EXPECT_EQ(JoinProfileSection({"NUL=C:\\A", "NUL=C:\\B"}), std::string("NUL=C:\\A\0NUL=C:\\B\0\0", 19));
  EXPECT_EQ(JoinProfileSection({}), std::string("\0\0", 2));
}

TEST(RenameSectionTest, AppendedDeletionKeepsEarlierEntries) {
  const std::string read("NUL=C:\\A\0C:\\X.DLL=C:\\KWO1.TMP\0", 30);
  EXPECT_EQ(ProfileSectionWithEntry(read.data(), read.size(), "NUL=C:\\B"),
            std::string("NUL=C:\\A\0C:\\X.DLL=C:\\KWO1.TMP\0NUL=C:\\B\0\0", 40));
}

}  // namespace
}  // namespace vantrell
