#pragma once
// How much of each kind a package can hold, from the widths of its own fields, so that a damaged
// or hostile package is refused while it is read instead of filling the memory.

#include <cstddef>

namespace vantrell {

// A one-byte count.
inline constexpr size_t kMaxComponents = 255;

// File items, shortcuts and internet shortcuts of all folders of all components together. Every
// file item and shortcut names one of at most 65,535 data files (a 16-bit index); four items per
// data file leave room for a file in two places with two shortcuts, far beyond a real package.
inline constexpr size_t kMaxFolderItems = 4 * 65535;

// Folders of all components' trees together: each exists to hold items.
inline constexpr size_t kMaxFolders = kMaxFolderItems;

// All blocks of the script sections together, inflated: 256 bytes for each of the most items,
// far more than the texts of any real script. zlib inflates one byte to about a thousand, so
// without a bound a package of a few megabytes could ask for gigabytes.
inline constexpr size_t kMaxScriptBytes = 64u << 20;

}  // namespace vantrell
