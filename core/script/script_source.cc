#include "core/script/script_source.h"

#include <cstring>

#include "core/package/block.h"
#include "core/package/package_limits.h"
#include "core/package/package.h"
#include "core/util/byte_order.h"
#include "core/util/exceptions.h"

namespace vantrell {

ScriptSource::ScriptSource() : inflated_left_(kMaxScriptBytes) {}

std::string ScriptSource::ReadBlock() {
  std::string block = ReadBlockAtMost(inflated_left_);
  inflated_left_ -= block.size();
  return block;
}

uint8_t ScriptSource::ReadByte() {
  uint8_t byte;
  ReadExact(&byte, 1);
  return byte;
}

uint16_t ScriptSource::ReadU16() {
  uint8_t bytes[2];
  ReadExact(bytes, 2);
  return LoadU16(bytes);
}

int32_t ScriptSource::ReadI32() {
  uint8_t bytes[4];
  ReadExact(bytes, 4);
  return LoadI32(bytes);
}

std::string ScriptSource::ReadBytes(size_t count) {
  std::string out(count, '\0');
  if (count > 0) ReadExact(out.data(), count);
  return out;
}

void PackageScriptSource::ReadExact(void* buffer, size_t count) { package_.ReadExact(buffer, count); }

std::string PackageScriptSource::ReadBlockAtMost(size_t limit) { return package_.ReadBlockAtMost(limit); }

void MemoryScriptSource::ReadExact(void* buffer, size_t count) {
  if (count > bytes_.size() - position_) throw EInOutError(kReadBeyondEnd);
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
}

std::string MemoryScriptSource::ReadBlockAtMost(size_t limit) {
  int32_t length = ReadI32();
  if (length < 1) return {};
  if (static_cast<size_t>(length) > bytes_.size() - position_) throw EInOutError(kReadBeyondEnd);
  std::string out = InflateBlock(bytes_.data() + position_, static_cast<size_t>(length), 0, limit);
  position_ += static_cast<size_t>(length);
  return out;
}

}  // namespace vantrell
