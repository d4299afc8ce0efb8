#include "core/script/data_files.h"

#include <gtest/gtest.h>

#include "core/package/package_writer.h"
#include "core/script/script_source.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

TEST(DataFiles, SplitLinesLikeTheMessageTable) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"line feeds", "a\nb\n", {"a", "b"}},
      {"pairs", "a\r\nb\r\n", {"a", "b"}},
      {"carriage returns", "a\rb", {"a", "b"}},
      {"empty middle line", "a\r\n\r\nb", {"a", "", "b"}},
      {"zero byte ends", std::string("a\nb\0c\n", 6), {"a", "b"}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text, 100, "x"), c.lines) << c.name;
  EXPECT_THROW(SplitLines("a\nb\nc", 2, "x"), EPackageDamaged);
}

TEST(DataFiles, RoundTripWithHeaderFiles) {
  TDataFiles f;
  f.DataFileNames = {"demo.exe", "UnPentaro.exe"};
  f.DataFilePositions = {-1, 1000, 2000};
  f.DataFileDates = {1, 2, 3};
  f.DataFileVersions = {{}, {0x00020003, 0x00010000}, {}};
  f.DataFileSizes = {10, 20, 30};
  f.DataFileCrcs = {0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC};
  std::string bytes = EncodeBlock(EncodeDataFileNames(f.DataFileNames)) + EncodeDataFileArrays(f);
  MemoryScriptSource source(bytes);
  TDataFiles back = ReadDataFiles(source, 1);
  EXPECT_TRUE(source.AtEnd());
  EXPECT_EQ(back.Count(), 3u);
  EXPECT_EQ(back.DataFilePositions, f.DataFilePositions);
  EXPECT_FALSE(back.DataFileVersions[0].HasVersion());
  EXPECT_EQ(back.DataFileVersions[1].MS, 0x00010000u);
  EXPECT_EQ(back.DataFileVersions[1].LS, 0x00020003u);
  EXPECT_EQ(back.DataFileCrcs[2], 0xCCCCCCCCu);
  std::vector<std::string> extracted = {"C:\\Temp\\demo.ico"};
  EXPECT_EQ(DataFileName(back, extracted, 0), "demo.ico");
  EXPECT_EQ(DataFileName(back, extracted, 2), "UnPentaro.exe");
  EXPECT_THROW(DataFileName(back, extracted, 3), EPackageDamaged);
}

TEST(DataFiles, ArraysPastTheEndAreAnInputError) {
  std::string bytes = EncodeBlock("a\r\nb\r\n") + std::string(47, '\0');  // needs 48
  MemoryScriptSource source(bytes);
  EXPECT_THROW(ReadDataFiles(source, 0), EInOutError);
}

TEST(DataFiles, EncoderRefusesNamesThatWouldShiftLines) {
  for (std::string bad : {std::string(""), std::string("a\rb"), std::string("a\nb"), std::string("a\0b", 3)})
    EXPECT_THROW(EncodeDataFileNames({"x", bad}), Exception);
}

}  // namespace
}  // namespace vantrell
