#pragma once
// Compressed blocks written by hand for the layout tests: the 4-byte length and a zlib stream of
// one stored (uncompressed) deflate block, so that the test's bytes show the payload as it is and
// do not depend on the package writer.

#include <string>

namespace vantrell::testing {

// Payloads up to 65,535 bytes.
std::string StoredBlock(const std::string& payload);

}  // namespace vantrell::testing
