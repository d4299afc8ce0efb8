#pragma once
// Putting files on disk: folders, the entries of the package at their destinations (replacing
// a destination in use at the next start of Windows) and the header files in the temporary
// folder. The error texts are composed from the message table.

#include <cstdint>
#include <functional>
#include <string>

namespace vantrell {

class MessageTable;
class Package;

// Creates every missing folder of `path` (a trailing "\" is allowed). Its root (C:\) must exist.
// Throws EInOutError: message 74 (path), "  (" the system's reason ")", two CRs, message 70.
void ForceFolders(const std::string& path, const MessageTable& messages);

// Message 73 (destination), "  (" reason ")" when there is one, two CRs, message 70.
std::string WriteErrorText(const MessageTable& messages, const std::string& destination,
                           const std::string& reason);

// The size of the pieces ExtractEntry reads and writes.
inline constexpr int32_t kExtractPieceSize = 65536;

// Writes the entry at the package's current position (the caller has called SeekPackage) to
// `destination`, in pieces of kExtractPieceSize, calling `advance` with each piece's size after
// it is written. The caller sets `actual_path` to `destination`; when the destination cannot
// be opened for writing, the content goes to a replacement file beside it, which is handed to
// the next start of Windows once it is complete, and `actual_path` comes back as its path: a
// restart is needed. A replacement file that could not be completed or handed over is deleted.
// Throws:
//  - Exception: message 72 (file name of destination, publisher_text), two CRs, message 70,
//    when the entry cannot be read or inflated;
//  - EInOutError: message 73 (destination), two CRs, message 70, when a piece cannot be written
//    or the destination is a folder; with "  (" the reason ")" before the CRs when the
//    replacement at the next start cannot be arranged;
//  - EInOutError unchanged when the entry's length cannot be read or the replacement file
//    cannot be created either.
// A partly written destination stays.
void ExtractEntry(Package& package, const std::string& destination, std::string& actual_path,
                  const MessageTable& messages, const std::string& publisher_text,
                  const std::string& wininit_path,
                  const std::function<void(int32_t)>& advance = nullptr);

struct TempCopy {
  std::string TempName;  // temp_folder + file name
  std::string TempPath;  // the path written: TempName, or numbered when that name was taken
};

// Writes the next compressed block of the package to `temp_folder` (ending in "\") under
// `file_name`, numbered (readme2.txt, readme3.txt ...) when the name is taken. Throws
// EInOutError "An error occurred while trying to extract <path> from the setup package:\r"
// + the reason, also for a file name that holds a folder, a drive, ".." or a device name.
TempCopy ExtractToTemp(Package& package, const std::string& temp_folder,
                       const std::string& file_name);

}  // namespace vantrell
