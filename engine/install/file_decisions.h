#pragma once
// What happens to one file of the installation: an existing file stays (newer, or identical by
// size and CRC-32) or the packaged file is placed (extracted from the package or copied from its
// temporary copy, to a replacement name when the destination is in use), stamped with its stored
// date and counted in the shared-library counts. Self-registration comes at the end.

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/script/data_files.h"
#include "core/script/folder_items.h"
#include "engine/registry/owned_key.h"

namespace vantrell {

class MessageTable;
class Package;

// What the per-file steps read.
struct FileSource {
  Package* PackageFile = nullptr;
  const MessageTable* Messages = nullptr;
  std::string PublisherText;  // message 72's second argument
  std::string WininitPath;
  const TDataFiles* DataFiles = nullptr;
  // Per header file (data files below their count) the temporary copy to copy from.
  const std::vector<std::string>* ExtractedTempPaths = nullptr;
};

// What the per-file steps report back.
struct FileOutcome {
  bool RestartNeeded = false;  // the file went to a replacement name
  bool SelfRegister = false;   // placed under its own name with SelfRegister set
  // The file was placed in full: under its own name, or as a complete replacement that the next
  // start of Windows puts in place. False for a file that stayed as it was.
  bool Written = false;
  // Something was at the destination before this file was handled.
  bool ExistedBefore = false;
};

// The decision, then the placement when needed; `advance` gets the bytes written (or the file's
// size when it stays or is copied). A placed file gets its stored date; a replacement file is
// handed to the next start of Windows only once it is complete. Throws Exception with a text for
// the user when the file cannot be placed: among them message 73 (destination), two CRs and
// message 70 when the destination is a folder, and the same with "  (" the reason ")" before the
// CRs when the replacement at the next start cannot be written or arranged. No replacement file
// stays behind after an error.
FileOutcome InstallFile(const TCopyData& record, const FileSource& source,
                        const std::function<void(int64_t)>& advance);

bool IsOlderThanPackaged(const std::string& path, const TDataFiles& files, size_t data_file);
bool HasSameContent(const std::string& path, uint32_t size, uint32_t crc);

// HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs, open while it lives.
class SharedDllCounts {
 public:
  SharedDllCounts();  // creates the key when missing; a key that does not open writes no count
  // Raises the count of `record.Destination` (or starts it at 1 for a shared file); a file that
  // has a count becomes shared. Silent on every failure.
  void Count(TCopyData& record);
  void Close();

 private:
  OwnedKey key_;
};

// Loads the library (the libraries it needs are looked for beside it) and calls its
// DllRegisterServer, guarded against faults inside it. True when it returned S_OK.
bool RegisterServer(const std::string& path);

}  // namespace vantrell
