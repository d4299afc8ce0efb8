// Levels 10 to 12 through libdeflate, whose zlib streams zlib inflates like its own.
#include <libdeflate.h>

#include <memory>

#include "core/util/exceptions.h"
#include "tools/vpack/compressor.h"

namespace vantrell::vpack {

bool HighLevelsAvailable() { return true; }

namespace {

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

}  // namespace

std::string CompressHighLevel(const std::string& data, int level) {
  // One compressor per worker thread, freed when the thread ends.
  thread_local std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor;
  thread_local int compressor_level = 0;
  if (!compressor || compressor_level != level) {
    compressor.reset(libdeflate_alloc_compressor(level));
    compressor_level = level;
    if (!compressor) throw EOutOfMemory("Out of memory");
  }
  std::string out(libdeflate_zlib_compress_bound(compressor.get(), data.size()), '\0');
  size_t n = libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), out.data(), out.size());
  if (n == 0) throw ECompressionError(kZlibErrorText);
  out.resize(n);
  return out;
}

}  // namespace vantrell::vpack
