// Builds without libdeflate offer the zlib levels only.
#include "core/util/exceptions.h"
#include "tools/vpack/compressor.h"

namespace vantrell::vpack {

bool HighLevelsAvailable() { return false; }

std::string CompressHighLevel(const std::string&, int level) {
  throw Exception("Level " + std::to_string(level) +
                  " needs libdeflate, which this build of vpack lacks; use a level of 1 to 9");
}

}  // namespace vantrell::vpack
