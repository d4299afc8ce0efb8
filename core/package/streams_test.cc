#include "core/package/streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <stdexcept>

#include "core/package/package_test_support.h"
#include "core/package/package_writer.h"
#include "core/util/byte_order.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

using testing::RecordingHost;
using testing::SampleBytes;
using testing::ScratchDir;

// Reads a whole entry the way file placement does: 64 KiB pieces until the stream returns 0.
std::string ReadEntry(Package& package, uint32_t position, size_t piece = 65536) {
  package.SeekPackage(position);
  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  TDecompressionStream inflater(entry);
  std::string out;
  std::string buffer(piece, '\0');
  for (;;) {
    int32_t n = inflater.Read(buffer.data(), static_cast<int32_t>(piece));
    if (n == 0) break;
    out.append(buffer.data(), static_cast<size_t>(n));
  }
  return out;
}

struct BuiltPackage {
  std::vector<uint32_t> positions;
  std::vector<std::string> volumes;
};

// A package whose entries are placed at chosen positions (0 = right after the previous one).
BuiltPackage Build(const std::string& path, int32_t volume_size, const std::vector<std::string>& entries,
                   const std::vector<uint32_t>& wanted = {}) {
  BuiltPackage built;
  VolumeWriter writer(path, volume_size);
  writer.Write(EncodePackageHead(volume_size));
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i < wanted.size() && wanted[i] != 0) writer.PadTo(wanted[i]);
    uint32_t start = EntryStart(writer.Position(), volume_size);
    writer.PadTo(start);
    built.positions.push_back(start);
    writer.Write(EncodeEntry(CompressZlib(entries[i], 6)));
  }
  built.volumes = writer.Finish();
  return built;
}

TEST(EntryStreamTest, RoundTripSingleFileAndVolumes) {
  ScratchDir dir;
  std::vector<std::string> entries = {SampleBytes(300000, 1), "", std::string(1, 'x'),
                                      SampleBytes(70000, 2), std::string(200000, '\0')};
  for (int32_t volume_size : {0, 4096, 65536, 1000000}) {
    SCOPED_TRACE(volume_size);
    std::string path = dir.Path("rt" + std::to_string(volume_size) + ".pkg");
    BuiltPackage built = Build(path, volume_size, entries);
    RecordingHost host;
    Package package(host);
    package.Open(path);
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(ReadEntry(package, built.positions[i]), entries[i]) << "entry " << i;
    }
    // Out of order, with odd piece sizes.
    EXPECT_EQ(ReadEntry(package, built.positions[3], 333), entries[3]);
    EXPECT_EQ(ReadEntry(package, built.positions[0], 1), entries[0]);
  }
}

TEST(EntryStreamTest, EntryStartingTenBytesBeforeTheEndOfVolumeTwo) {
  ScratchDir dir;
  const int32_t size = 10000;
  std::string data = SampleBytes(50000, 3);
  std::string zlib = CompressZlib(data, 6);
  std::string path = dir.Path("setup.pkg");
  // The compressed bytes begin 10 bytes before the end of volume 2 (the 4 length bytes before).
  BuiltPackage built = Build(path, size, {data}, {2 * size - 14});
  ASSERT_EQ(built.positions[0], 2u * size - 14);
  RecordingHost host;
  Package package(host);
  package.Open(path);
  package.SeekPackage(built.positions[0]);
  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  EXPECT_EQ(entry.Remaining(), static_cast<int32_t>(zlib.size()));
  std::string compressed(zlib.size(), '\0');
  EXPECT_EQ(entry.Read(compressed.data(), 100), 100);
  EXPECT_EQ(package.CurrentVolume(), 3);
  EXPECT_EQ(compressed.substr(0, 100), zlib.substr(0, 100));
  EXPECT_EQ(entry.Seek(0, TStream::kFromCurrent), 100);
  EXPECT_THROW(entry.Seek(0, TStream::kFromBeginning), Exception);
  EXPECT_THROW(entry.Seek(5, TStream::kFromCurrent), Exception);
}

TEST(EntryStreamTest, LengthBytesNeverStraddleAVolume) {
  for (uint32_t left = 0; left < 6; ++left) {
    uint32_t position = 1000 - left;
    uint32_t start = EntryStart(position, 1000);
    EXPECT_TRUE(start % 1000 <= 996) << left;
    EXPECT_EQ(start, left > 0 && left < 4 ? 1000u : position) << left;
  }
}

TEST(EntryStreamTest, EmptyEntryDeliversNothing) {
  ScratchDir dir;
  std::string bytes = EncodePackageHead(0);
  uint32_t position = static_cast<uint32_t>(bytes.size());
  AppendI32(bytes, 0);
  testing::WriteWholeFile(dir.Path("e.pkg"), bytes);
  RecordingHost host;
  Package package(host);
  package.Open(dir.Path("e.pkg"));
  EXPECT_EQ(ReadEntry(package, position), "");
}

// Builds one entry from raw compressed bytes with the given length field.
std::string ReadRawEntry(const std::string& path, const std::string& stream, int32_t length) {
  std::string bytes = EncodePackageHead(0);
  uint32_t position = static_cast<uint32_t>(bytes.size());
  AppendI32(bytes, length);
  bytes += stream;
  testing::WriteWholeFile(path, bytes);
  RecordingHost host;
  Package package(host);
  package.Open(path);
  return ReadEntry(package, position);
}

TEST(EntryStreamTest, BytesAfterTheZlibStreamEndTheEntryWithoutLooping) {
  ScratchDir dir;
  std::string data = SampleBytes(1000, 4);
  std::string stream = CompressZlib(data) + "trailing garbage";
  EXPECT_EQ(ReadRawEntry(dir.Path("g.pkg"), stream, static_cast<int32_t>(stream.size())), data);
}

TEST(EntryStreamTest, DamagedEntriesRaiseCompressionError) {
  ScratchDir dir;
  std::string stream = CompressZlib(SampleBytes(200000, 5));
  std::string flipped = stream;
  flipped[flipped.size() / 2] ^= 0x55;
  struct Case {
    const char* name;
    std::string bytes;
    int32_t length;
  };
  const Case cases[] = {
      {"flipped byte", flipped, static_cast<int32_t>(flipped.size())},
      {"length shorter than the stream", stream, static_cast<int32_t>(stream.size() / 3)},
      {"not zlib", std::string(100, 'q'), 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_THROW(ReadRawEntry(dir.Path("d.pkg"), c.bytes, c.length), ECompressionError);
  }
  // A length longer than the file: the plain read of a single-file package fails.
  EXPECT_THROW(ReadRawEntry(dir.Path("d.pkg"), stream, static_cast<int32_t>(stream.size() + 10)),
               EInOutError);
}

TEST(EntryStreamTest, TruncatedLastVolumeAsksForAVolumeThatDoesNotExist) {
  ScratchDir dir;
  std::string data = SampleBytes(100000, 6);
  std::string path = dir.Path("setup.pkg");
  BuiltPackage built = Build(path, 20000, {data});
  std::string last = built.volumes.back();
  std::string content = testing::ReadWholeFile(last);
  testing::WriteWholeFile(last, content.substr(0, content.size() - 50));
  RecordingHost host;
  host.retries = 2;
  Package package(host);
  package.Open(path);
  EXPECT_THROW(ReadEntry(package, built.positions[0]), EInOutError);
  EXPECT_EQ(host.prompts.size(), 3u);
}

// Volumes of nearly 2 GiB without the disk space: each volume is zero bytes of a stated length,
// with a few real bytes at chosen offsets. The host counts its opens, so a reader that goes round
// the volumes fails the test instead of hanging it.
class SparseHost : public VolumeHost {
 public:
  struct Volume {
    uint64_t size = 0;
    std::map<uint64_t, std::string> pieces;  // offset -> bytes
  };
  std::map<std::string, Volume> volumes;
  int opens = 0;

  bool FileExists(const std::string& path) override { return volumes.count(path) != 0; }
  bool AskForVolume(int) override { return false; }
  std::unique_ptr<VolumeFile> OpenRead(const std::string& path) override {
    if (++opens > 20) throw std::runtime_error("the reader goes round the volumes");
    return std::make_unique<File>(volumes.at(path));
  }

 private:
  class File : public VolumeFile {
   public:
    explicit File(const Volume& v) : v_(v) {}
    size_t Read(void* buffer, size_t count) override {
      size_t n = static_cast<size_t>(std::min<uint64_t>(count, v_.size - std::min(v_.size, offset_)));
      auto* out = static_cast<char*>(buffer);
      std::fill(out, out + n, '\0');
      for (const auto& [at, bytes] : v_.pieces)
        for (size_t i = 0; i < bytes.size(); ++i)
          if (at + i >= offset_ && at + i < offset_ + n) out[at + i - offset_] = bytes[i];
      offset_ += n;
      return n;
    }
    void Seek(uint32_t offset) override { offset_ = offset; }
    uint32_t Tell() override { return static_cast<uint32_t>(offset_); }
    uint64_t Size() override { return v_.size; }

   private:
    const Volume& v_;
    uint64_t offset_ = 0;
  };
};

TEST(EntryStreamTest, AnEntryRunningPastTheLastAddressablePositionIsRefused) {
  // Volume 3 would start at 2 x 0x7FFFFFF0, beyond what a signed 32-bit position holds; in 32
  // bits the product of volume 3 wrapped round to an offset in volume 1.
  const int32_t size = 0x7FFFFFF0;
  SparseHost host;
  std::string head = EncodePackageHead(size);
  std::string entry_length;
  AppendI32(entry_length, 0x7FFFFFFF);
  // The entry starts at the end of volume 1; volume 2 is cut short, so the reader moves on early.
  host.volumes["big.pkg"] = {static_cast<uint64_t>(size), {{0, head}, {size - 4, entry_length}}};
  host.volumes["big.002"] = {10, {}};
  host.volumes["big.003"] = {10, {}};
  Package package(host);
  package.Open("big.pkg");
  try {
    ReadEntry(package, static_cast<uint32_t>(size - 4));
    FAIL() << "read";
  } catch (const EPackageDamaged& e) {
    EXPECT_NE(std::string(e.what()).find("2147483647"), std::string::npos) << e.what();
  }
  EXPECT_LE(host.opens, 4);
}

TEST(DecompressionStreamTest, WritingAndSeekingAreInvalid) {
  ScratchDir dir;
  std::string path = dir.Path("w.pkg");
  BuiltPackage built = Build(path, 0, {"abc"});
  RecordingHost host;
  Package package(host);
  package.Open(path);
  package.SeekPackage(built.positions[0]);
  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  TDecompressionStream inflater(entry);
  EXPECT_THROW(inflater.Write("x", 1), Exception);
  EXPECT_THROW(inflater.Seek(0, TStream::kFromBeginning), Exception);
  char buffer[10];
  EXPECT_EQ(inflater.Read(buffer, 10), 3);
  EXPECT_EQ(inflater.Read(buffer, 10), 0);
  EXPECT_EQ(inflater.Read(buffer, 10), 0);
}

}  // namespace
}  // namespace vantrell
