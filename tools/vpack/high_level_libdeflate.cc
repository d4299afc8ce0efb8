// Levels 10 to 12 through libdeflate, whose zlib streams zlib inflates like its own.
#include <libdeflate.h>

#include "core/util/exceptions.h"
#include "tools/vpack/compressor.h"

namespace vantrell::vpack {

bool HighLevelsAvailable() { return true; }

std::string CompressHighLevel(const std::string& data, int level) {
  thread_local libdeflate_compressor* compressor = nullptr;
  thread_local int compressor_level = 0;
  if (!compressor || compressor_level != level) {
    if (compressor) libdeflate_free_compressor(compressor);
    compressor = libdeflate_alloc_compressor(level);
    compressor_level = level;
    if (!compressor) throw EOutOfMemory("Out of memory");
  }
  std::string out(libdeflate_zlib_compress_bound(compressor, data.size()), '\0');
  size_t n = libdeflate_zlib_compress(compressor, data.data(), data.size(), out.data(), out.size());
  if (n == 0) throw ECompressionError(kZlibErrorText);
  out.resize(n);
  return out;
}

}  // namespace vantrell::vpack
