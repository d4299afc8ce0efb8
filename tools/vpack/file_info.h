#pragma once
// What the package records about a file besides its bytes: its DOS date-time and the file
// version from its version resource.

#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include "core/script/data_files.h"

namespace vantrell::vpack {

// DOS date (high 16 bits) and time (low 16 bits) of a broken-down local time; years before 1980
// and after 2107 are clamped to the ends of the range.
uint32_t DosDateTime(const std::tm& local);
// The file's last write time as a local DOS date-time. Throws EInOutError.
uint32_t FileDosDateTime(const std::string& path);

// Reads `count` bytes at `offset`; fewer at the end of the file.
using ReadAt = std::function<size_t(uint64_t offset, void* buffer, size_t count)>;

// dwFileVersionLS and MS of the fixed file information in a PE file's version resource, or
// nothing when the file is no PE file or has no such resource (every offset is checked first).
std::optional<TDataFileVersion> ReadPeFileVersion(const ReadAt& read, uint64_t file_size);
std::optional<TDataFileVersion> ReadPeFileVersion(const std::string& path);

}  // namespace vantrell::vpack
