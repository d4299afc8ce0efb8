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
};

// The decision, then the placement when needed; `advance` gets the bytes written (or the file's
// size when it stays or is copied). Throws Exception with a text for the user when the file
// cannot be placed (among them: the destination is a folder; the replacement at the next start
// could not be arranged).
FileOutcome InstallFile(const TCopyData& record, const FileSource& source,
                        const std::function<void(int64_t)>& advance);

bool IsOlderThanPackaged(const std::string& path, const TDataFiles& files, size_t data_file);
bool HasSameContent(const std::string& path, uint32_t size, uint32_t crc);

// HKLM\Software\Microsoft\Windows\CurrentVersion\SharedDLLs, open while it lives.
class SharedDllCounts {
 public:
  SharedDllCounts();  // a key that does not open writes no count
  ~SharedDllCounts();
  SharedDllCounts(const SharedDllCounts&) = delete;
  SharedDllCounts& operator=(const SharedDllCounts&) = delete;
  // Raises the count of `record.Destination` (or starts it at 1 for a shared file); a file that
  // has a count becomes shared. Silent on every failure.
  void Count(TCopyData& record);
  void Close();

 private:
  HKEY key_ = nullptr;
};

// Loads the library and calls its DllRegisterServer, guarded against faults inside it. True
// when it reported success.
bool RegisterServer(const std::string& path);

}  // namespace vantrell
