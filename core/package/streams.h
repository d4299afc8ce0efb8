#pragma once
// Reading one entry: Package -> TSetupDataFileStream (the entry's compressed bytes, across
// volumes) -> TDecompressionStream (the inflated bytes, in pieces).
//
// Between creating the entry stream and destroying it nobody else may read the package:
// the stream reads at the package's current position.

#include <cstdint>
#include <memory>

#include <zlib.h>

#include "core/package/package.h"

namespace vantrell {

// The framework's abstract byte stream.
class TStream {
 public:
  virtual ~TStream() = default;
  virtual int32_t Read(void* buffer, int32_t count) = 0;
  virtual int32_t Write(const void* buffer, int32_t count);  // raises "Invalid stream operation"
  // Only Seek(0, kFromCurrent) (the position query) is supported by the package streams.
  virtual int32_t Seek(int32_t offset, int origin) = 0;
  static constexpr int kFromBeginning = 0;
  static constexpr int kFromCurrent = 1;
  static constexpr int kFromEnd = 2;
};

class TSetupDataFileStream : public TStream {
 public:
  explicit TSetupDataFileStream(Package& package) : package_(package) {}
  // Reads the entry's compressed length C at the package's current position (a plain read).
  void ReadEntryLength();
  void SetRemaining(int32_t remaining) { remaining_ = remaining; }
  int32_t Remaining() const { return remaining_; }

  int32_t Read(void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, int origin) override;

 private:
  Package& package_;
  int32_t position_ = 0;
  int32_t remaining_ = 0;
};

class TCustomZlibStream : public TStream {
 public:
  static constexpr int32_t kBufferSize = 65536;

 protected:
  explicit TCustomZlibStream(TStream& source);
  TStream& source_;
  int32_t source_position_;
  z_stream zstream_{};
  std::unique_ptr<uint8_t[]> buffer_;
};

class TDecompressionStream : public TCustomZlibStream {
 public:
  explicit TDecompressionStream(TStream& source);
  ~TDecompressionStream() override;
  TDecompressionStream(const TDecompressionStream&) = delete;
  TDecompressionStream& operator=(const TDecompressionStream&) = delete;

  // Delivers `count` inflated bytes, fewer only at the end of the entry.
  // Throws ECompressionError for damaged data and for an entry that ends before its stream does.
  int32_t Read(void* buffer, int32_t count) override;
  int32_t Write(const void* buffer, int32_t count) override;
  int32_t Seek(int32_t offset, int origin) override;

 private:
  bool stream_ended_ = false;
};

}  // namespace vantrell
