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
  // Told about every name that had to be changed beyond the replacements of SafeFileName.
  std::function<void(const std::string&)> Warning;
  // Threads that inflate and write entries (0: every core). Files, warnings and errors are the
  // same for any number; the callbacks run on the calling thread.
  int Threads = 0;
};

// Throws the reader's errors, EInOutError for a file that cannot be written, EPackageDamaged for
// a file that does not inflate to the size and (when asked) the CRC-32 the script states. Each
// message names the data file; the first fault in data-file order is the one reported. A failed
// extract removes every file it wrote (and the folder, when it made it and nothing else is in it)
// and leaves the files it had not reached as they were. A file or link already at a destination is
// replaced, never written through.
std::vector<ExtractedFile> ExtractPackage(const std::string& path, const std::string& dir,
                                          const ExtractOptions& options = {});

// The longest file name, in bytes of UTF-8, that the file systems take.
inline constexpr size_t kMaxFileNameBytes = 255;

// A name that stays inside its folder whatever the package says: separators, ':', control bytes,
// wildcards and the names of devices are replaced; a name already used (in any letter case, by the
// ANSI rules) gets " (2)", " (3)" ... before its extension; a name whose UTF-8 is longer than
// kMaxFileNameBytes is shortened before its extension, and `shortened` (when given) says so.
// `used` collects the folded names.
std::string SafeFileName(const std::string& name, size_t index, std::set<std::string>& used,
                         bool* shortened = nullptr);

}  // namespace vantrell::vpack
