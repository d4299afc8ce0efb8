#pragma once
// Files that Windows replaces or deletes at its next start, because they are in use now: a
// delayed move (MoveFileExA), or, where the system has none, a line in WININIT.INI's `Rename`
// section. Paths handed to the next start are short (8.3) forms where the system has them.

#include <string>

namespace vantrell {

// The short form of `path`, or `path` itself when the system gives none (GetShortPathNameA with
// a buffer of 261 characters).
std::string ShortPathName(const std::string& path);

// Arranges that `temporary`, a file beside it (an AsideFile), replaces `destination` at the next
// start of Windows: a delayed move, or where the system refuses one, a line in WININIT.INI. Call
// it once `temporary` holds the whole new content, so that a half-written file never replaces
// anything. Throws EInOutError with the system's reason when neither can be arranged.
void ReplaceAtRestart(const std::string& destination, const std::string& temporary,
                      const std::string& wininit_path);

// Deletes the file `path` (a link as a link: its target stays); when it cannot be deleted now,
// schedules its deletion at the next start of Windows. Does nothing when there is no such file.
// Reports nothing.
void DeleteOrSchedule(const std::string& path, const std::string& wininit_path);

// DeleteOrSchedule on the running program's own file. An empty `wininit_path` (the system
// folders were never read) is taken from the system folders now.
void RemoveOwnFile(const std::string& wininit_path);

// The line short_destination=short_temporary in section `Rename` of `wininit_path`.
// False when it could not be written or `wininit_path` is empty.
bool WriteWininitReplacement(const std::string& short_destination, const std::string& short_temporary,
                             const std::string& wininit_path);

// One more NUL=short_path line in section `Rename` of `wininit_path`, every earlier line kept.
// The section is read whole (into more room than the first 28,672 bytes when it needs it) and
// written back whole; a section too large to read whole is left alone and false returned.
bool WriteWininitDeletion(const std::string& short_path, const std::string& wininit_path);

// The largest `Rename` section WriteWininitDeletion reads and rewrites.
inline constexpr size_t kMaxRenameSectionSize = 16 << 20;

}  // namespace vantrell
