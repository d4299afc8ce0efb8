#include "core/package/entry_content.h"

#include <gtest/gtest.h>

#include <string>

#include "core/files/file_decision.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

uint32_t Crc(const std::string& s) { return CrcUpdate(s.data(), s.size(), 0); }

TEST(EntryContentTest, WholeAgainstTheStatedSizeAndCrc) {
  const std::string data = "forty-nine bytes of a file that the script states";
  struct Case {
    const char* name;
    std::string delivered;
    uint32_t stated_crc;
    bool matches;
  };
  const Case cases[] = {
      {"as stated", data, Crc(data), true},
      {"too short", data.substr(0, 48), Crc(data), false},
      {"too short, with the CRC of what came", data.substr(0, 48), Crc(data.substr(0, 48)), false},
      {"other bytes", std::string(data.size(), 'x'), Crc(data), false},
      {"nothing came", "", Crc(data), false},
  };
  for (const Case& c : cases) {
    EntryContent content(data.size());
    // In two pieces: the CRC runs on across them.
    const size_t half = c.delivered.size() / 2;
    content.Count(c.delivered.data(), half);
    content.Count(c.delivered.data() + half, c.delivered.size() - half);
    EXPECT_EQ(content.Matches(c.stated_crc), c.matches) << c.name;
    EXPECT_EQ(content.Size(), c.delivered.size()) << c.name;
  }
}

TEST(EntryContentTest, StopsBeforeThePieceThatPassesTheStatedSize) {
  EntryContent content(49);
  const std::string piece(40, 'a');
  content.Count(piece.data(), piece.size());
  try {
    content.Count(piece.data(), 10);
    FAIL() << "counted past the stated size";
  } catch (const EPackageDamaged& e) {
    EXPECT_EQ(e.Message(), "it inflates to more than the 49 bytes the script states");
  }
  EXPECT_EQ(content.Size(), 40u) << "the piece that passes is not counted";
  content.Count(piece.data(), 9);  // up to the stated size exactly is fine
  EXPECT_TRUE(content.Matches(Crc(std::string(49, 'a'))));
  EXPECT_THROW(content.Count(piece.data(), 1), EPackageDamaged);

  EntryContent empty(0);
  empty.Count(nullptr, 0);
  EXPECT_THROW(empty.Count(piece.data(), 1), EPackageDamaged);
  EXPECT_TRUE(empty.Matches(0));
}

TEST(EntryContentTest, SizeOnlyWhenTheCrcIsNotChecked) {
  EntryContent content(3, false);
  content.Count("abc", 3);
  EXPECT_TRUE(content.Matches(0xDEADBEEF));
  EXPECT_EQ(content.Crc(), 0u);
}

}  // namespace
}  // namespace vantrell
