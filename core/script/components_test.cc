#include "core/script/components.h"

#include <gtest/gtest.h>

#include "core/package/package_writer.h"
#include "core/script/script_source.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

TEST(Components, RecordRoundTrip) {
  TComponentData c;
  c.Optional = true;
  c.Selected = false;
  c.Name = "Tools";
  c.Dependencies = {0, 2};
  c.Description = "Extra tools\r\nfor experts";
  std::string record = EncodeComponentRecord(c);
  EXPECT_EQ(record[0], 2);
  TComponentData back = ParseComponentRecord(record, 1);
  EXPECT_TRUE(back.Optional);
  EXPECT_FALSE(back.Selected);
  EXPECT_EQ(back.Name, "Tools");
  EXPECT_EQ(back.Dependencies, (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(back.DependencyCount(), 2);
  EXPECT_EQ(back.Description, c.Description);
}

TEST(Components, EmptyDescriptionAndNoDependencies) {
  TComponentData back = ParseComponentRecord(std::string("\x01\x01X\x00", 4), 0);
  EXPECT_TRUE(back.Selected);
  EXPECT_EQ(back.Name, "X");
  EXPECT_TRUE(back.Dependencies.empty());
  EXPECT_EQ(back.Description, "");
}

TEST(Components, DamagedRecordsNameTheComponent) {
  struct Case {
    const char* name;
    std::string record;
  } cases[] = {
      {"empty block", ""},
      {"flags only", std::string("\x01", 1)},
      {"name past end", std::string("\x01\x09" "abc", 5)},
      {"no dependency count", std::string("\x01\x03" "abc", 5)},
      {"dependencies past end", std::string("\x01\x01" "a\x05\x00", 5)},
  };
  for (const Case& c : cases) {
    try {
      ParseComponentRecord(c.record, 7);
      ADD_FAILURE() << c.name;
    } catch (const EPackageDamaged& e) {
      EXPECT_NE(std::string(e.what()).find("Component 7"), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(Components, ReadsCountAndBlocks) {
  TComponentData a, b;
  a.Name = "A";
  b.Name = "B";
  b.Dependencies = {0};
  std::string bytes(1, '\x02');
  bytes += EncodeBlock(EncodeComponentRecord(a)) + EncodeBlock(EncodeComponentRecord(b));
  MemoryScriptSource source(bytes);
  std::vector<TComponentData> list = ReadComponents(source);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[1].Name, "B");
  EXPECT_TRUE(source.AtEnd());
}

TEST(Components, EncoderRefusesLongNames) {
  TComponentData c;
  c.Name = std::string(256, 'x');
  EXPECT_THROW(EncodeComponentRecord(c), Exception);
}

}  // namespace
}  // namespace vantrell
