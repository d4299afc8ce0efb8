#include "core/files/file_decision.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace vantrell {
namespace {

constexpr uint32_t DosStamp(int year, int month, int day, int hour = 12) {
  return static_cast<uint32_t>(((year - 1980) << 25) | (month << 21) | (day << 16) | (hour << 11));
}

constexpr uint32_t kPackagedDate = DosStamp(2004, 6, 1);
constexpr uint32_t kOlderDate = DosStamp(1999, 12, 31, 23);
constexpr uint32_t kNewerDate = DosStamp(2004, 6, 1, 13);

constexpr VersionNumber kPackagedVersion{0x00020001, 0x00030004};  // 2.1.3.4

struct ExistingFile {
  const char* name;
  bool exists;
  uint32_t date;
  std::optional<VersionNumber> version;
  std::optional<VersionNumber> packaged_version;
  bool same_content;
  FileDecision by_mode[4];
};

constexpr FileDecision P = FileDecision::Place;
constexpr FileDecision K = FileDecision::Keep;

TEST(DecideFileTest, ModeAgainstExistingFile) {
  const ExistingFile cases[] = {
      {"missing", false, 0, {}, kPackagedVersion, false, {P, P, P, P}},
      {"older by date", true, kOlderDate, {}, {}, false, {P, P, K, K}},
      {"newer by date", true, kNewerDate, {}, {}, false, {P, K, K, K}},
      {"same version, older date", true, kOlderDate, kPackagedVersion, kPackagedVersion, false,
       {P, K, K, K}},
      {"older version, newer date", true, kNewerDate, VersionNumber{0x00020001, 0x00030003},
       kPackagedVersion, false, {P, P, K, K}},
      {"newer major, older minor, older date", true, kOlderDate,
       VersionNumber{0x00030000, 0x00000000}, kPackagedVersion, false, {P, K, K, K}},
      {"no version info, older date", true, kOlderDate, {}, kPackagedVersion, false, {P, P, K, K}},
      {"no version info, newer date", true, kNewerDate, {}, kPackagedVersion, false, {P, K, K, K}},
      {"identical content, older date", true, kOlderDate, {}, {}, true, {K, K, K, K}},
      {"identical content, newer date", true, kNewerDate, {}, {}, true, {K, K, K, K}},
      {"packaged without version, newer version, older date", true, kOlderDate,
       VersionNumber{0x00090000, 0}, {}, false, {P, P, K, K}},
      {"packaged without version, older version, newer date", true, kNewerDate,
       VersionNumber{0x00010000, 0}, {}, false, {P, K, K, K}},
  };
  for (const ExistingFile& c : cases) {
    for (uint8_t mode = 0; mode < 4; ++mode) {
      const auto is_older = [&] {
        return IsOlderVersion(c.date, c.version ? &*c.version : nullptr, kPackagedDate,
                              c.packaged_version ? &*c.packaged_version : nullptr);
      };
      const auto same = [&] { return c.same_content; };
      EXPECT_EQ(DecideFile(mode, c.exists, is_older, same), c.by_mode[mode])
          << c.name << ", mode " << int(mode);
    }
  }
}

// The content check reads the whole file: it must not run when the answer is already known.
TEST(DecideFileTest, AsksOnlyWhatTheModeNeeds) {
  struct Case {
    uint8_t mode;
    bool exists;
    bool older;
    bool asks_older;
    bool asks_content;
  };
  const Case cases[] = {
      {0, false, false, false, false}, {0, true, false, false, true},
      {1, false, false, false, false}, {1, true, false, true, false},
      {1, true, true, true, true},     {2, true, true, false, false},
      {3, true, true, false, false},   {3, false, true, false, false},
  };
  for (const Case& c : cases) {
    bool asked_older = false, asked_content = false;
    DecideFile(
        c.mode, c.exists, [&] { asked_older = true; return c.older; },
        [&] { asked_content = true; return false; });
    EXPECT_EQ(asked_older, c.asks_older) << "mode " << int(c.mode) << ", exists " << c.exists;
    EXPECT_EQ(asked_content, c.asks_content) << "mode " << int(c.mode) << ", exists " << c.exists;
  }
}

TEST(IsOlderVersionTest, VersionWhenBothHaveOneElseDate) {
  const VersionNumber v1_2_3_4{0x00010002, 0x00030004};
  const VersionNumber v1_2_3_5{0x00010002, 0x00030005};
  const VersionNumber v1_3_0_0{0x00010003, 0x00000000};
  const VersionNumber v0_9_9_9{0x00000009, 0x00090009};
  struct Case {
    const char* name;
    uint32_t existing_date;
    const VersionNumber* existing;
    uint32_t packaged_date;
    const VersionNumber* packaged;
    bool older;
  };
  const Case cases[] = {
      {"lower build", kNewerDate, &v1_2_3_4, kOlderDate, &v1_2_3_5, true},
      {"higher build", kOlderDate, &v1_2_3_5, kNewerDate, &v1_2_3_4, false},
      {"lower minor wins over a higher build", kNewerDate, &v1_2_3_5, kOlderDate, &v1_3_0_0, true},
      {"higher minor wins over a lower build", kOlderDate, &v1_3_0_0, kNewerDate, &v1_2_3_5, false},
      {"lower major", kNewerDate, &v0_9_9_9, kOlderDate, &v1_2_3_4, true},
      {"same version, older date", kOlderDate, &v1_2_3_4, kNewerDate, &v1_2_3_4, false},
      {"existing without version, older date", kOlderDate, nullptr, kNewerDate, &v1_2_3_4, true},
      {"existing without version, newer date", kNewerDate, nullptr, kOlderDate, &v1_2_3_4, false},
      {"packaged without version, older date", kOlderDate, &v1_2_3_5, kNewerDate, nullptr, true},
      {"neither, same date", kPackagedDate, nullptr, kPackagedDate, nullptr, false},
      {"a later hour of the same day", DosStamp(2004, 6, 1, 11), nullptr, kPackagedDate, nullptr, true},
      {"a later day of an earlier year", DosStamp(2003, 12, 31), nullptr, kPackagedDate, nullptr, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOlderVersion(c.existing_date, c.existing, c.packaged_date, c.packaged), c.older)
        << c.name;
  }
}

TEST(CrcUpdateTest, StandardValuesAndChaining) {
  EXPECT_EQ(CrcUpdate(nullptr, 0, 0), 0u);
  EXPECT_EQ(CrcUpdate("", 0, 0x12345678), 0x12345678u) << "an empty piece changes nothing";
  EXPECT_EQ(CrcUpdate("123456789", 9, 0), 0xCBF43926u);
  EXPECT_EQ(CrcUpdate("a", 1, 0), 0xE8B7BE43u);

  std::string data(100000, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + (i >> 9));
  const uint32_t whole = CrcUpdate(data.data(), data.size(), 0);
  for (size_t split : {size_t{0}, size_t{1}, size_t{32767}, size_t{32768}, size_t{65535}, data.size()}) {
    const uint32_t first = CrcUpdate(data.data(), split, 0);
    EXPECT_EQ(CrcUpdate(data.data() + split, data.size() - split, first), whole) << split;
  }
  uint32_t pieces = 0;
  for (size_t at = 0; at < data.size(); at += 32768)
    pieces = CrcUpdate(data.data() + at, std::min<size_t>(32768, data.size() - at), pieces);
  EXPECT_EQ(pieces, whole);
}

TEST(HelpIndexPathTest, OnlyForHelpFiles) {
  struct Case {
    const char* destination;
    const char* index;
  };
  const Case cases[] = {
      {"C:\\App\\Guide.hlp", "C:\\App\\Guide.gid"},
      {"C:\\App\\GUIDE.HLP", "C:\\App\\GUIDE.gid"},
      {"C:\\App\\guide.v2.Hlp", "C:\\App\\guide.v2.gid"},
      {"C:\\App\\guide.chm", ""},
      {"C:\\App\\guide.hlpx", ""},
      {"C:\\App.hlp\\guide", ""},
      {"hlp", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(HelpIndexPath(c.destination), c.index) << c.destination;
}

}  // namespace
}  // namespace vantrell
