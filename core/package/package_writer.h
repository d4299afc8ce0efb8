#pragma once
// Writes what Package reads: the head of volume 1, compressed blocks, the header blocks and
// entries, split into volumes of a fixed size. The seed of the package builder; tests build
// their packages with it.

#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vantrell {

// zlib stream (header, deflate data, Adler-32) of `data`.
std::string CompressZlib(const std::string& data, int level = 9);

// A compressed block: 4-byte length and the zlib stream; the empty text gives length 0.
std::string EncodeBlock(const std::string& uncompressed, int level = 9);

// The first bytes of volume 1 up to and including VolumeSize. DataOffset must be at least 148.
std::string EncodePackageHead(int32_t volume_size, uint32_t data_offset = 148);

struct HeaderBlocksImage {
  std::string messages_text;
  std::string header_script;
  std::array<uint8_t, 68> opaque{};
  uint8_t background_enabled = 0;
  std::string background_settings;  // 95 bytes when enabled
};

// Header blocks 1 to 5 as they follow VolumeSize.
std::string EncodeHeaderBlocks(const HeaderBlocksImage& blocks, int level = 9);

// Where an entry of the given compressed form may start at or after `position`: its 4-byte
// length must lie in one volume, so it moves to the next volume when fewer than 4 bytes are left.
uint32_t EntryStart(uint32_t position, int32_t volume_size);

// Encoded entry: 4-byte compressed length and the zlib stream.
std::string EncodeEntry(const std::string& zlib_stream);

// Writes global positions in order, starting a new volume file every `volume_size` bytes
// (one file when volume_size <= 0). Throws EInOutError on failure.
//
// Every volume is written under a temporary name in its own folder and renamed into place only
// when all are complete (Commit), so an interrupted or failed build never leaves a package that
// looks finished, nor spoils the one that was there. Volumes not committed are removed.
class VolumeWriter {
 public:
  // Called with each volume's final name before it is begun; it may throw to refuse the name.
  using NameCheck = std::function<void(const std::string& final_name)>;

  VolumeWriter(std::string package_path, int32_t volume_size, NameCheck check = nullptr);
  ~VolumeWriter();
  VolumeWriter(const VolumeWriter&) = delete;
  VolumeWriter& operator=(const VolumeWriter&) = delete;

  void Write(const void* data, size_t count);
  void Write(const std::string& bytes) { Write(bytes.data(), bytes.size()); }
  // Fills with zero bytes up to global position `position` (not before the current one).
  void PadTo(uint32_t position);
  uint32_t Position() const { return position_; }
  // Closes the last volume; the volumes keep their temporary names (to be completed in place).
  void Close();
  // Temporary names of the volumes written so far, volume 1 first.
  const std::vector<std::string>& TemporaryNames() const { return temporary_; }
  // Renames the closed volumes into place, volume 1 last; returns their final names.
  std::vector<std::string> Commit();
  // Close and Commit.
  std::vector<std::string> Finish();

 private:
  void OpenNext();
  std::string path_;
  int32_t volume_size_;
  NameCheck check_;
  uint32_t position_ = 0;
  std::FILE* file_ = nullptr;
  std::vector<std::string> written_;    // final names
  std::vector<std::string> temporary_;  // the names they are written under
  bool committed_ = false;
};

}  // namespace vantrell
