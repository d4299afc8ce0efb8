#pragma once
// Reads every block and entry of a package, inflates it and compares it with the script.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vantrell::vpack {

struct VerifyReport {
  std::vector<std::string> Faults;  // one sentence each, in data-file order; empty for a sound package
  size_t DataFiles = 0;
  uint64_t Bytes = 0;  // inflated
};

// Entries are inflated on `threads` threads (0: every core); the report is the same for any number.
VerifyReport VerifyPackage(const std::string& path,
                           const std::function<void(uint64_t done, uint64_t total)>& progress = nullptr,
                           int threads = 0);

}  // namespace vantrell::vpack
