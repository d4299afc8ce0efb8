#include "core/package/stored_block_test_support.h"

#include <cstdint>
#include <stdexcept>

namespace vantrell::testing {
namespace {

uint32_t Adler32(const std::string& data) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : data) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string StoredBlock(const std::string& payload) {
  if (payload.size() > 0xFFFF) throw std::length_error("stored block payload too long");
  const auto n = static_cast<uint32_t>(payload.size());
  // Deflate header 0x78 0x01; one final stored block: its length and the length's complement.
  std::string stream = "\x78\x01\x01";
  PutLe(stream, n, 2);
  PutLe(stream, ~n & 0xFFFF, 2);
  stream += payload;
  const uint32_t adler = Adler32(payload);
  for (int shift = 24; shift >= 0; shift -= 8) stream += static_cast<char>((adler >> shift) & 0xFF);
  std::string block;
  PutLe(block, static_cast<uint32_t>(stream.size()), 4);
  return block + stream;
}

}  // namespace vantrell::testing
