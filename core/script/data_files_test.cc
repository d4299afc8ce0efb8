#include "core/script/data_files.h"

#include <gtest/gtest.h>

#include "core/package/package_writer.h"
#include "core/script/script_source.h"
#include "core/util/exceptions.h"
#include "core/package/stored_block_test_support.h"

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

TEST(DataFiles, SectionsFromTheirBytes) {
  using namespace std::string_literals;
  // One header file (h = 1) and two named ones: n = 3, five arrays of three elements.
  const std::string arrays =
      "\xFF\xFF\xFF\xFF" "\x10\x20\x30\x00" "\x00\x01\x00\x00"s  // positions: -1, 0x302010, 256
      "\x21\x60\x59\x3C" "\x00\x00\x21\x00" "\x01\x02\x03\x04"s  // DOS dates
      "\x2E\xFD\x69\xB6\x00\x00\x00\x00"s                         // versions: none,
      "\x04\x00\x03\x00\x02\x00\x01\x00"s                         // 1.2.3.4 (least significant half first),
      "\x00\x00\x00\x00\xFF\xFF\xFF\xFF"s                         // and 0xFFFFFFFF.0.0.0
      "\x0A\x00\x00\x00" "\xFF\xFF\xFF\xFF" "\x00\x00\x00\x80"s  // sizes, unsigned
      "\x78\x56\x34\x12" "\x00\x00\x00\x00" "\xEF\xBE\xAD\xDE"s; // CRCs
  MemoryScriptSource source(testing::StoredBlock("demo.exe\r\nUnPentaro.exe\r\n") + arrays + "after");
  const TDataFiles f = ReadDataFiles(source, 1);
  EXPECT_EQ(source.ReadBytes(5), "after");
  EXPECT_EQ(f.DataFileNames, (std::vector<std::string>{"demo.exe", "UnPentaro.exe"}));
  EXPECT_EQ(f.DataFilePositions, (std::vector<int32_t>{-1, 0x302010, 256}));
  EXPECT_EQ(f.DataFileDates, (std::vector<uint32_t>{0x3C596021, 0x00210000, 0x04030201}));
  EXPECT_FALSE(f.DataFileVersions[0].HasVersion());
  EXPECT_EQ(f.DataFileVersions[1].LS, 0x00030004u);
  EXPECT_EQ(f.DataFileVersions[1].MS, 0x00010002u);
  EXPECT_TRUE(f.DataFileVersions[2].HasVersion());
  EXPECT_EQ(f.DataFileVersions[2].MS, 0xFFFFFFFFu);
  EXPECT_EQ(f.DataFileSizes, (std::vector<uint32_t>{10, 0xFFFFFFFF, 0x80000000}));
  EXPECT_EQ(f.DataFileCrcs, (std::vector<uint32_t>{0x12345678, 0, 0xDEADBEEF}));
  EXPECT_EQ(f.InstalledPaths, std::vector<std::string>(3));
  EXPECT_EQ(EncodeDataFileArrays(f), arrays);
  EXPECT_EQ(EncodeDataFileNames(f.DataFileNames), "demo.exe\r\nUnPentaro.exe\r\n");
}

}  // namespace
}  // namespace vantrell
