#include "core/package/block.h"

#include <gtest/gtest.h>

#include "core/package/package_writer.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

TEST(InflateBlockTest, GrowthStepRoundsUpTo256) {
  EXPECT_EQ(InflateGrowthStep(1), 256u);
  EXPECT_EQ(InflateGrowthStep(120), 256u);
  EXPECT_EQ(InflateGrowthStep(256), 256u);
  EXPECT_EQ(InflateGrowthStep(257), 512u);
}

TEST(InflateBlockTest, SmallInputGrowsToLargeOutput) {
  // 100,000 equal bytes compress to about 120 bytes: the buffer grows by 256 bytes ~390 times.
  std::string original(100000, 'a');
  std::string stream = CompressZlib(original);
  ASSERT_LT(stream.size(), 256u);
  std::string inflated = InflateBlock(stream.data(), stream.size(), 0);
  EXPECT_EQ(inflated.size(), 100000u);
  EXPECT_EQ(inflated, original);
}

TEST(InflateBlockTest, OutputStopsAtTheLimit) {
  const std::string original(100000, 'a');
  const std::string stream = CompressZlib(original);
  struct Case {
    size_t estimate, limit;
    bool refused;
  } cases[] = {{0, 100000, false}, {0, 99999, true}, {0, 1000, true}, {200000, 100000, false}, {200000, 99999, true}};
  for (const Case& c : cases) {
    if (c.refused) {
      EXPECT_THROW(InflateBlock(stream.data(), stream.size(), c.estimate, c.limit), EPackageDamaged) << c.limit;
    } else {
      EXPECT_EQ(InflateBlock(stream.data(), stream.size(), c.estimate, c.limit), original) << c.limit;
    }
  }
}

TEST(InflateBlockTest, ExactEstimateNeedsNoGrowth) {
  std::string original(95, '\x07');
  std::string stream = CompressZlib(original);
  EXPECT_EQ(InflateBlock(stream.data(), stream.size(), 95), original);
}

TEST(InflateBlockTest, OutputAnyBytesIncludingZeros) {
  std::string original("a\0b\xff\r\n\0", 7);
  std::string stream = CompressZlib(original);
  EXPECT_EQ(InflateBlock(stream.data(), stream.size(), 0), original);
}

TEST(InflateBlockTest, DamagedInputRaisesDecompressionError) {
  std::string good = CompressZlib(std::string(5000, 'x') + "tail");
  struct Case {
    const char* name;
    std::string bytes;
  };
  std::string flipped_header = good;
  flipped_header[0] ^= 0x01;
  std::string flipped_checksum = good;
  flipped_checksum.back() ^= 0x40;
  const Case cases[] = {
      {"one byte", std::string("\x78", 1)},
      {"not zlib", "hello world"},
      {"wrong header", flipped_header},
      {"truncated", good.substr(0, good.size() / 2)},
      {"missing checksum", good.substr(0, good.size() - 4)},
      {"wrong checksum", flipped_checksum},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(InflateBlock(c.bytes.data(), c.bytes.size(), 0), EDecompressionError);
  }
}

TEST(InflateBlockTest, PresetDictionaryIsDamageNotAHang) {
  // Header 0x78 0xBB: FDICT set, check bits valid; then a dictionary id.
  std::string bytes("\x78\xbb\x00\x00\x00\x01\x03\x00", 8);
  EXPECT_THROW(InflateBlock(bytes.data(), bytes.size(), 0), EDecompressionError);
}

}  // namespace
}  // namespace vantrell
