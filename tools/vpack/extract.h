#pragma once
// Writes every data file of a package (header files included) into one folder, through the same
// reader and streams the engine uses.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace vantrell::vpack {

struct ExtractedFile {
  size_t Index;
  std::string Name;  // as stored
  std::string Path;  // where it went
};

struct ExtractOptions {
  // zlib's Adler-32 check of every stream already catches damaged entries; the CRC-32 of the
  // script is compared too when asked (verify always does).
  bool CheckCrc = false;
  std::function<void(uint64_t done, uint64_t total)> Progress;
};

// Throws the reader's errors, EInOutError for a file that cannot be written, EPackageDamaged for
// a file whose size or CRC-32 differs from the script (after writing it).
std::vector<ExtractedFile> ExtractPackage(const std::string& path, const std::string& dir,
                                          const ExtractOptions& options = {});

// A name that stays inside its folder whatever the package says: separators, ':', control bytes,
// wildcards and the names of devices are replaced; a name already used (in any letter case) gets
// " (2)", " (3)" ... before its extension. `used` collects the folded names.
std::string SafeFileName(const std::string& name, size_t index, std::set<std::string>& used);

}  // namespace vantrell::vpack
