#pragma once
// Script sections 3 and 4: the names of the stored data files and five arrays per data file.
// Data files 0..h-1 are the header files (named by ExtractedFiles), h..n-1 the lines of section 3;
// the last one is the uninstaller.

#include <cstdint>
#include <string>
#include <vector>

namespace vantrell {

class ScriptSource;

// First half of a version entry that means "no version".
inline constexpr uint32_t kNoFileVersion = 0xB669FD2E;
// Position of a data file that is copied from its extracted header file.
inline constexpr int32_t kNoEntry = -1;
// Indices are 16-bit and 0xFFFF means "none" in file types.
inline constexpr size_t kMaxDataFiles = 65535;

struct TDataFileVersion {
  uint32_t LS = kNoFileVersion;  // release and build
  uint32_t MS = 0;               // major and minor
  bool HasVersion() const { return LS != kNoFileVersion; }
};

struct TDataFiles {
  std::vector<std::string> DataFileNames;  // lines of section 3 (not the header files)
  std::vector<int32_t> DataFilePositions;
  std::vector<uint32_t> DataFileDates;  // DOS date (high 16 bits) and time (low 16 bits)
  std::vector<TDataFileVersion> DataFileVersions;
  std::vector<uint32_t> DataFileSizes;
  std::vector<uint32_t> DataFileCrcs;
  // Per data file the destination this installation gives it; empty: not installed.
  std::vector<std::string> InstalledPaths;

  size_t Count() const { return DataFilePositions.size(); }
};

// Lines as the message table splits them (CR, LF or CR LF end a line, a zero byte ends the text,
// a final break adds no line). Throws EPackageDamaged when there are more than `max_lines`.
std::vector<std::string> SplitLines(const std::string& text, size_t max_lines, const char* what);

// Sections 3 and 4, and InstalledPaths with n empty entries; `extracted_count` is h. Throws
// EPackageDamaged for more than kMaxDataFiles data files, EInOutError when the arrays run past
// the end of the volume.
TDataFiles ReadDataFiles(ScriptSource& source, size_t extracted_count);

// Name of data file `index`: the file name part of its extracted header file, or its line.
std::string DataFileName(const TDataFiles& files, const std::vector<std::string>& extracted_files,
                         size_t index);

// Section 3's text: each name followed by CR LF. Throws Exception for a name holding CR, LF or a
// zero byte, or an empty name (it would vanish or shift the lines).
std::string EncodeDataFileNames(const std::vector<std::string>& names);
// Section 4: the five arrays, each Count() elements.
std::string EncodeDataFileArrays(const TDataFiles& files);

}  // namespace vantrell
