#include "core/package/block.h"

#include <algorithm>
#include <limits>
#include <new>

#include <zlib.h>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

// Ends the inflate state on every path out of InflateBlock.
struct InflateState {
  z_stream z{};
  bool initialised = false;
  ~InflateState() {
    if (initialised) inflateEnd(&z);
  }
};

void Check(int result) {
  if (result < 0) throw EDecompressionError(kZlibErrorText);
}

}  // namespace

std::string InflateBlock(const void* input, size_t length, size_t estimate, size_t limit) {
  if (length > std::numeric_limits<uInt>::max()) throw EDecompressionError(kZlibErrorText);
  const size_t step = InflateGrowthStep(length);
  std::string output;
  try {
    output.resize(std::min(estimate != 0 ? estimate : step, limit));
  } catch (const std::bad_alloc&) {
    throw EOutOfMemory("Out of memory");
  }

  InflateState state;
  state.z.next_in = static_cast<Bytef*>(const_cast<void*>(input));
  state.z.avail_in = static_cast<uInt>(length);
  state.z.next_out = reinterpret_cast<Bytef*>(output.data());
  state.z.avail_out = static_cast<uInt>(output.size());
  Check(inflateInit(&state.z));
  state.initialised = true;

  for (;;) {
    int result = inflate(&state.z, Z_FINISH);
    if (result == Z_STREAM_END) break;
    // A preset dictionary is never part of a package; without one inflate would make no progress.
    if (result == Z_NEED_DICT) throw EDecompressionError(kZlibErrorText);
    // A full output buffer makes Z_FINISH report Z_BUF_ERROR: that means "grow", not "damaged".
    if (state.z.avail_out != 0) {
      Check(result);
      // No progress possible with output space left: the input ended before the stream did.
      if (state.z.avail_in == 0) throw EDecompressionError(kZlibErrorText);
      continue;
    }
    size_t produced = output.size();
    // Output left to come with none of the allowance left: the block says more than it may.
    if (produced >= limit)
      throw EPackageDamaged("A block of the setup package is damaged: it inflates to more than " +
                            std::to_string(limit) + " bytes.");
    const size_t grow = std::min(step, limit - produced);
    try {
      output.resize(produced + grow);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory("Out of memory");
    }
    state.z.next_out = reinterpret_cast<Bytef*>(output.data() + produced);
    state.z.avail_out = static_cast<uInt>(grow);
  }

  size_t produced = state.z.total_out;
  state.initialised = false;
  Check(inflateEnd(&state.z));
  output.resize(produced);
  output.shrink_to_fit();
  return output;
}

}  // namespace vantrell
