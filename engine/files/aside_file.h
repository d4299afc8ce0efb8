#pragma once
// A file written beside its destination and moved into place only once it is complete, so that a
// failed write (a full disk, a damaged entry) leaves the previous file as it was, or nothing.
//
// The file is new (CREATE_NEW, under a kwoXXXX.tmp name in the destination's folder), and the
// destination itself is never opened for writing: the move replaces whatever name is there, so a
// link at the destination is replaced as a link and its target is never written.

#include <windows.h>

#include <cstdint>
#include <string>

#include "engine/files/win32_files.h"

namespace vantrell {

class AsideFile {
 public:
  // `share` is the sharing of the open file; FILE_SHARE_DELETE lets it move into place while open.
  // Throws EInOutError whose message is the system's reason when no such file can be made in the
  // folder.
  explicit AsideFile(const std::string& destination, DWORD share = 0);
  ~AsideFile();  // deletes the file unless it was moved into place or handed on
  AsideFile(const AsideFile&) = delete;
  AsideFile& operator=(const AsideFile&) = delete;

  const std::string& Path() const { return path_; }
  const std::string& Destination() const { return destination_; }

  // Writes all of `count` bytes; false with the system's error when not (a short write counts as
  // a full disk).
  bool Write(const void* data, DWORD count);
  // Gives the file a last-write time (a local DOS date-time); left as it is for a stamp that is no
  // date.
  void Stamp(uint32_t dos_stamp);
  void Close();

  // Moves the file over the destination (MoveFileExA, replacing). 0, after which the file is the
  // destination's and stays, or the system's error, after which it is still this object's.
  DWORD MoveIntoPlace();
  // Hands the (closed, complete) file to the next start of Windows, which puts it in the
  // destination's place; it stays from then on. Throws EInOutError as ReplaceAtRestart does.
  void ReplaceAtRestart(const std::string& wininit_path);
  // The open file, taken over by the caller: it stays where it is, and its handle is the caller's.
  FileHandle Release();

 private:
  std::string destination_;
  std::string path_;
  FileHandle file_;
  bool kept_ = false;
};

// Whether `error`, from moving a file over an existing destination, means the destination is in
// use (held open, mapped, locked or protected now), so that only the next start of Windows can
// replace it.
bool IsInUseError(DWORD error);

}  // namespace vantrell
