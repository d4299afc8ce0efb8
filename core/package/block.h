#pragma once
// Whole-block inflation: the output grows in steps of the input length rounded up to 256 bytes.

#include <cstddef>
#include <string>

namespace vantrell {

// Inflates one zlib stream of `length` bytes. The first output buffer holds `estimate` bytes
// (or the growth step when 0). Throws EDecompressionError for damaged or truncated data, and
// EPackageDamaged when the output would grow past `limit` bytes.
std::string InflateBlock(const void* input, size_t length, size_t estimate,
                         size_t limit = static_cast<size_t>(-1));

// The growth step for `length` input bytes.
constexpr size_t InflateGrowthStep(size_t length) { return (length + 255) & ~size_t(255); }

}  // namespace vantrell
