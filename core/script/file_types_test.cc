#include "core/script/file_types.h"

#include <gtest/gtest.h>

#include "core/util/exceptions.h"
#include "core/package/stored_block_test_support.h"
#include "core/script/script_source.h"

namespace vantrell {
namespace {

TFileType Sample() {
  TFileType t;
  t.Description = "Sample Document";
  t.Extension = ".abc";
  t.IconFile = 3;
  t.IconIndex = 1;
  TFileTypeAction open, print;
  open.Verb = "Open";
  open.Program = 3;
  open.Parameters = "\"%1\"";
  print.Verb = "OPEN";
  print.Program = kNoDataFile;
  print.Parameters = "/p \"%1\"";
  t.Actions = {{"open", open}, {"open", print}};
  return t;
}

TEST(FileTypes, RoundTripKeepsVerbsAsStoredAndKeysLowerCase) {
  std::vector<TFileType> back = ParseFileTypes(EncodeFileTypes({Sample(), Sample()}));
  ASSERT_EQ(back.size(), 2u);
  const TFileType& t = back[1];
  EXPECT_TRUE(t.Register);
  EXPECT_EQ(t.Extension, ".abc");
  EXPECT_EQ(t.IconFile, 3);
  EXPECT_EQ(t.IconIndex, 1);
  ASSERT_EQ(t.Actions.size(), 2u);
  EXPECT_EQ(t.Actions[0].first, "open");
  EXPECT_EQ(t.Actions[1].first, "open");
  EXPECT_EQ(t.Actions[1].second.Verb, "OPEN");
  EXPECT_EQ(t.Actions[1].second.Program, kNoDataFile);
  EXPECT_EQ(t.Actions[1].second.Parameters, "/p \"%1\"");
}

TEST(FileTypes, ReadTypesCarryTheirDisplayTexts) {
  TFileType plain = Sample();
  plain.Extension = ".txt";
  plain.Description = "Text";
  plain.Actions.clear();
  TFileType two = Sample();
  two.Actions[0].second.Verb = "Open";
  two.Actions[1].second.Verb = "Print";
  std::vector<TFileType> back = ParseFileTypes(EncodeFileTypes({two, plain}));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].DisplayText, ".abc -> Sample Document (open, print)");
  EXPECT_EQ(back[1].DisplayText, ".txt -> Text");
}

TEST(FileTypes, DisplayText) {
  TFileType t = Sample();
  t.Actions[1].first = "print";
  EXPECT_EQ(FileTypeDisplayText(t), ".abc -> Sample Document (open, print)");
  t.Actions.clear();
  EXPECT_EQ(FileTypeDisplayText(t), ".abc -> Sample Document");
}

TEST(FileTypes, EmptyBlockAndCutRecords) {
  EXPECT_TRUE(ParseFileTypes("").empty());
  std::string full = EncodeFileTypes({Sample()});
  // Every proper prefix ends inside a record.
  for (size_t n = 1; n < full.size(); ++n)
    EXPECT_THROW(ParseFileTypes(full.substr(0, n)), EPackageDamaged) << n;
}

TEST(FileTypes, EncoderRefusesFormFeeds) {
  TFileType t = Sample();
  t.Description = "a\x0C" "b";
  EXPECT_THROW(EncodeFileTypes({t}), Exception);
}

TEST(FileTypes, SectionFromItsBytes) {
  using namespace std::string_literals;
  const std::string block =
      "Sample Document\f" ".abc\f" "\x03\x00" "\x02" "\x02"s  // icon in data file 3 at index 2, two actions
      "Open\f" "\x05\x00" "\"%1\"\f"s                         // verb, program 5, parameters
      "PRINT\f" "\xFF\xFF" "/p %1\f"s                         // no program
      "Text\f" ".txt\f" "\xFF\xFF" "\x00" "\x00"s;            // no icon, no actions
  MemoryScriptSource source(testing::StoredBlock(block) + "after");
  const std::vector<TFileType> types = ReadFileTypes(source);
  EXPECT_EQ(source.ReadBytes(5), "after");
  ASSERT_EQ(types.size(), 2u);
  const TFileType& abc = types[0];
  EXPECT_EQ(abc.Description, "Sample Document");
  EXPECT_EQ(abc.Extension, ".abc");
  EXPECT_EQ(abc.IconFile, 3);
  EXPECT_EQ(abc.IconIndex, 2);
  EXPECT_TRUE(abc.Register);
  EXPECT_FALSE(abc.LogOnly);
  ASSERT_EQ(abc.Actions.size(), 2u);
  EXPECT_EQ(abc.Actions[0].first, "open");
  EXPECT_EQ(abc.Actions[0].second.Verb, "Open");
  EXPECT_EQ(abc.Actions[0].second.Program, 5);
  EXPECT_EQ(abc.Actions[0].second.Parameters, "\"%1\"");
  EXPECT_EQ(abc.Actions[1].first, "print");
  EXPECT_EQ(abc.Actions[1].second.Program, kNoDataFile);
  EXPECT_EQ(abc.Actions[1].second.Parameters, "/p %1");
  EXPECT_EQ(abc.DisplayText, ".abc -> Sample Document (open, print)");
  EXPECT_EQ(types[1].IconFile, kNoDataFile);
  EXPECT_EQ(types[1].IconIndex, 0);
  EXPECT_TRUE(types[1].Actions.empty());
  EXPECT_EQ(types[1].DisplayText, ".txt -> Text");
  EXPECT_EQ(EncodeFileTypes(types), block);
}

}  // namespace
}  // namespace vantrell
