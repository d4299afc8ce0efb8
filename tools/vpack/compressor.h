#pragma once
// Compresses data files into zlib streams on several threads. A file is cut into pieces of a
// fixed size that are deflated independently (each primed with the 32 KiB before it and ended by
// a sync flush), so the output depends on the level alone, never on the number of threads.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrell::vpack {

inline constexpr size_t kPieceSize = 1 << 20;
inline constexpr int kHighestLevel = 12;

// Whether levels 10 to 12 (libdeflate) are available in this build.
bool HighLevelsAvailable();

struct FileToCompress {
  std::string Path;
  uint64_t Size = 0;  // as planned; a file whose size changed is an error
};

// Receives every entry in file order, in pieces: the zlib stream's bytes, then its end.
class EntrySink {
 public:
  virtual ~EntrySink() = default;
  virtual void BeginEntry(size_t file) = 0;
  virtual void EntryBytes(const std::string& bytes) = 0;
  // `crc` is the CRC-32 of the file's bytes, `compressed` the length of its zlib stream.
  virtual void EndEntry(size_t file, uint32_t crc, uint64_t compressed) = 0;
};

struct CompressOptions {
  int Level = 9;    // 1..9 zlib, 10..12 libdeflate
  int Threads = 1;  // 1: everything on the calling thread
  // Called on the calling thread with the input bytes of each finished piece.
  std::function<void(uint64_t)> Progress;
};

// Throws EInOutError for a file that cannot be read or changed its size, Exception for a level
// this build lacks. The sink runs on the calling thread.
void CompressFiles(const std::vector<FileToCompress>& files, const CompressOptions& options, EntrySink& sink);

// One whole zlib stream of `data` as CompressFiles makes it (for blocks and tests).
std::string CompressBytes(const std::string& data, int level);

// libdeflate's zlib stream of `data` at `level` (10..12); Exception when unavailable.
std::string CompressHighLevel(const std::string& data, int level);

}  // namespace vantrell::vpack
