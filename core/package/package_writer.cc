#include "core/package/package_writer.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>

#include <zlib.h>

#include "core/package/package.h"
#include "core/util/byte_order.h"
#include "core/util/exceptions.h"

namespace vantrell {

std::string CompressZlib(const std::string& data, int level) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  int result = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                         reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size()),
                         level);
  if (result != Z_OK) throw ECompressionError(kZlibErrorText);
  out.resize(size);
  return out;
}

std::string EncodeBlock(const std::string& uncompressed, int level) {
  std::string out;
  if (uncompressed.empty()) {
    AppendI32(out, 0);
    return out;
  }
  std::string stream = CompressZlib(uncompressed, level);
  AppendI32(out, static_cast<int32_t>(stream.size()));
  out += stream;
  return out;
}

std::string EncodePackageHead(int32_t volume_size, uint32_t data_offset) {
  if (data_offset < kDataOffsetPosition + 4) throw Exception("DataOffset must be at least 148");
  std::string head(kDataOffsetPosition, '\0');
  static const char kSignature[] = "Mirelda Vantrell setup package\r\n\x1a";
  std::memcpy(head.data(), kSignature, sizeof kSignature - 1);
  AppendU32(head, data_offset);
  head.resize(data_offset, '\0');
  AppendI32(head, volume_size);
  return head;
}

std::string EncodeHeaderBlocks(const HeaderBlocksImage& blocks, int level) {
  std::string out = EncodeBlock(blocks.messages_text, level);
  out += EncodeBlock(blocks.header_script, level);
  out.append(reinterpret_cast<const char*>(blocks.opaque.data()), blocks.opaque.size());
  out.push_back(static_cast<char>(blocks.background_enabled));
  if (blocks.background_enabled != 0) out += EncodeBlock(blocks.background_settings, level);
  return out;
}

uint32_t EntryStart(uint32_t position, int32_t volume_size) {
  if (volume_size <= 0) return position;
  uint32_t size = static_cast<uint32_t>(volume_size);
  uint32_t left = size - position % size;
  return left < 4 ? position + left : position;
}

std::string EncodeEntry(const std::string& zlib_stream) {
  std::string out;
  AppendI32(out, static_cast<int32_t>(zlib_stream.size()));
  return out + zlib_stream;
}

VolumeWriter::VolumeWriter(std::string package_path, int32_t volume_size, NameCheck check)
    : path_(std::move(package_path)), volume_size_(volume_size), check_(std::move(check)) {
  OpenNext();
}

VolumeWriter::~VolumeWriter() {
  if (file_) std::fclose(file_);
  if (committed_) return;
  std::error_code ec;
  for (const std::string& t : temporary_) std::filesystem::remove(t, ec);
}

void VolumeWriter::OpenNext() {
  if (file_ && std::fclose(file_) != 0) {
    file_ = nullptr;
    throw EInOutError("Cannot write " + written_.back());
  }
  file_ = nullptr;
  int volume = static_cast<int>(written_.size()) + 1;
  std::string name = volume == 1 ? path_ : VolumeFileName(path_, volume);
  if (check_) check_(name);
  // Beside the final name, so that the rename stays on one file system.
  static const char hex[] = "0123456789abcdef";
  std::random_device random;
  std::string temporary = name + ".";
  for (unsigned bits = random(), i = 0; i < 8; ++i, bits >>= 4) temporary.push_back(hex[bits & 15]);
  temporary += ".tmp";
  file_ = std::fopen(temporary.c_str(), "wb");
  if (!file_) throw EInOutError("Cannot create " + temporary);
  written_.push_back(name);
  temporary_.push_back(temporary);
}

void VolumeWriter::Write(const void* data, size_t count) {
  if (!file_) throw EInOutError("Cannot write " + written_.back() + ": it is closed");
  const auto* in = static_cast<const uint8_t*>(data);
  while (count > 0) {
    size_t n = count;
    if (volume_size_ > 0) {
      uint32_t size = static_cast<uint32_t>(volume_size_);
      uint32_t used = position_ % size;
      if (used == 0 && position_ != 0 && written_.size() * size <= position_) OpenNext();
      n = std::min<size_t>(count, size - used);
    }
    if (std::fwrite(in, 1, n, file_) != n) throw EInOutError("Cannot write " + written_.back());
    in += n;
    count -= n;
    position_ += static_cast<uint32_t>(n);
  }
}

void VolumeWriter::PadTo(uint32_t position) {
  static const char zeros[4096] = {};
  while (position_ < position) {
    Write(zeros, std::min<size_t>(sizeof zeros, position - position_));
  }
}

void VolumeWriter::Close() {
  if (file_) {
    int result = std::fclose(file_);
    file_ = nullptr;
    if (result != 0) throw EInOutError("Cannot write " + written_.back());
  }
}

std::vector<std::string> VolumeWriter::Commit() {
  Close();
  // Volume 1 last: until it is renamed, the package that was there is still the one found.
  for (size_t i = temporary_.size(); i-- > 0;) {
    std::error_code ec;
    std::filesystem::rename(temporary_[i], written_[i], ec);
    if (ec) throw EInOutError("Cannot rename " + temporary_[i] + " to " + written_[i] + ": " + ec.message());
  }
  committed_ = true;
  return written_;
}

std::vector<std::string> VolumeWriter::Finish() { return Commit(); }

}  // namespace vantrell
