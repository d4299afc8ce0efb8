#include "core/package/streams.h"

#include <algorithm>

#include "core/util/byte_order.h"
#include "core/util/exceptions.h"

namespace vantrell {

int32_t TStream::Write(const void*, int32_t) { throw Exception(kInvalidStreamOperation); }

void TSetupDataFileStream::ReadEntryLength() { remaining_ = package_.ReadInt32(); }

int32_t TSetupDataFileStream::Read(void* buffer, int32_t count) {
  int32_t n = std::min(count, remaining_);
  if (n <= 0) return 0;
  auto* out = static_cast<uint8_t*>(buffer);
  if (package_.VolumeSize() > 0) {
    size_t done = 0;
    for (;;) {
      done += package_.ReadSome(out + done, static_cast<size_t>(n) - done);
      if (done == static_cast<size_t>(n)) break;
      // The volume ended: the next byte is offset 0 of the following volume.
      package_.SeekNextVolume();
    }
  } else {
    package_.ReadExact(out, static_cast<size_t>(n));
  }
  position_ += n;
  remaining_ -= n;
  return n;
}

int32_t TSetupDataFileStream::Seek(int32_t offset, int origin) {
  if (offset == 0 && origin == kFromCurrent) return position_;
  throw Exception(kInvalidStreamOperation);
}

TCustomZlibStream::TCustomZlibStream(TStream& source)
    : source_(source),
      source_position_(source.Seek(0, kFromCurrent)),
      buffer_(new uint8_t[kBufferSize]) {}

TDecompressionStream::TDecompressionStream(TStream& source) : TCustomZlibStream(source) {
  zstream_.next_in = buffer_.get();
  zstream_.avail_in = 0;
  if (inflateInit(&zstream_) < 0) throw EDecompressionError(kZlibErrorText);
}

TDecompressionStream::~TDecompressionStream() { inflateEnd(&zstream_); }

int32_t TDecompressionStream::Read(void* buffer, int32_t count) {
  if (count <= 0 || stream_ended_) return 0;
  zstream_.next_out = static_cast<Bytef*>(buffer);
  zstream_.avail_out = static_cast<uInt>(count);
  if (source_.Seek(0, kFromCurrent) != source_position_) throw Exception(kInvalidStreamOperation);
  while (zstream_.avail_out > 0) {
    if (zstream_.avail_in == 0) {
      int32_t got = source_.Read(buffer_.get(), kBufferSize);
      if (got == 0) {
        // An entry of length 0 is an empty file. Otherwise the entry's bytes ran out before its
        // zlib stream ended: handing out the part would install a damaged file as if it were whole.
        if (zstream_.total_in == 0) return count - static_cast<int32_t>(zstream_.avail_out);
        throw ECompressionError(kZlibErrorText);
      }
      zstream_.next_in = buffer_.get();
      zstream_.avail_in = static_cast<uInt>(got);
      source_position_ = source_.Seek(0, kFromCurrent);
    }
    int result = inflate(&zstream_, Z_NO_FLUSH);
    if (result < 0 || result == Z_NEED_DICT) throw ECompressionError(kZlibErrorText);
    if (result == Z_STREAM_END) {
      // The entry ends with its zlib stream; any bytes the entry still holds after it are ignored.
      stream_ended_ = true;
      return count - static_cast<int32_t>(zstream_.avail_out);
    }
  }
  return count;
}

int32_t TDecompressionStream::Write(const void*, int32_t) {
  throw Exception(kInvalidStreamOperation);
}

int32_t TDecompressionStream::Seek(int32_t offset, int origin) {
  if (offset == 0 && origin == kFromCurrent) return static_cast<int32_t>(zstream_.total_out);
  throw Exception(kInvalidStreamOperation);
}

}  // namespace vantrell
