#include "engine/files/restart_files.h"

#include <windows.h>

#include <vector>

#include "core/files/rename_section.h"
#include "core/util/exceptions.h"
#include "engine/files/aside_file.h"
#include "engine/files/win32_files.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/package/volume_host_win32.h"
#include "ui/program_file.h"

namespace vantrell {
namespace {

constexpr DWORD kPathBufferSize = 261;

}  // namespace

std::string ShortPathName(const std::string& path) {
  char buffer[kPathBufferSize];
  const DWORD length = GetShortPathNameA(path.c_str(), buffer, kPathBufferSize);
  if (length == 0 || length >= kPathBufferSize) return path;
  return std::string(buffer, length);
}

void ReplaceAtRestart(const std::string& destination, const std::string& temporary,
                      const std::string& wininit_path) {
  const std::string short_temporary = ShortPathName(temporary);
  const std::string short_destination = ShortPathName(destination);
  // Without the replace flag the system would keep the old file at the next start and silently
  // drop the new one, as the destination exists.
  if (MoveFileExA(short_temporary.c_str(), short_destination.c_str(),
                  MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING)) {
    return;
  }
  const DWORD error = GetLastError();
  if (WriteWininitReplacement(short_destination, short_temporary, wininit_path)) return;
  throw EInOutError("Windows cannot replace " + destination + " at its next start. " +
                    SystemErrorText(error));
}

namespace {

// Deletes the name `path` itself, never what it leads to: an empty file of ours is moved over it
// first. DeleteFileA alone on a link to a file deletes the link's target under Wine, where such
// a link looks like a plain file; moving over a name replaces the name on every system.
bool DeleteName(const std::string& path) {
  try {
    AsideFile ours(path);
    ours.Close();
    if (ours.MoveIntoPlace() != 0) return false;
  } catch (const EInOutError&) {
    // A folder that takes no new file lets no file be deleted either; asking costs nothing.
  }
  return DeleteFileA(path.c_str()) != 0;
}

}  // namespace

void DeleteOrSchedule(const std::string& path, const std::string& wininit_path) {
  if (!IsExistingFile(path)) return;
  if (DeleteName(path)) return;
  const std::string short_path = ShortPathName(path);
  if (MoveFileExA(short_path.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return;
  WriteWininitDeletion(short_path, wininit_path);
}

void RemoveOwnFile(const std::string& wininit_path) {
  const std::string own = ProgramPath();
  if (own.empty()) return;
  // The system folders are read only when the installation was possible; the program ends
  // after a refusal or a veto too, and its file must go then as well.
  DeleteOrSchedule(own, wininit_path.empty() ? ReadSystemFoldersFromWindows().WininitPath : wininit_path);
}

bool WriteWininitReplacement(const std::string& short_destination, const std::string& short_temporary,
                             const std::string& wininit_path) {
  if (wininit_path.empty()) return false;
  return WritePrivateProfileStringA(kRenameSection, short_destination.c_str(),
                                    short_temporary.c_str(), wininit_path.c_str()) != 0;
}

bool WriteWininitDeletion(const std::string& short_path, const std::string& wininit_path) {
  if (wininit_path.empty()) return false;
  std::vector<char> buffer(kRenameBufferSize);
  DWORD length = 0;
  for (;;) {
    length = GetPrivateProfileSectionA(kRenameSection, buffer.data(),
                                       static_cast<DWORD>(buffer.size()), wininit_path.c_str());
    // A section that does not fit comes back cut, as size - 2 characters: writing that back
    // would lose the other programs' lines, so read it again into more room.
    if (length + 2 < buffer.size()) break;
    if (buffer.size() * 2 > kMaxRenameSectionSize) return false;
    buffer.assign(buffer.size() * 2, '\0');
  }
  if (length == 0) {
    return WritePrivateProfileStringA(kRenameSection, kDeleteKey, short_path.c_str(),
                                      wininit_path.c_str()) != 0;
  }
  const std::string section =
      ProfileSectionWithEntry(buffer.data(), length, std::string(kDeleteKey) + "=" + short_path);
  return WritePrivateProfileSectionA(kRenameSection, section.data(), wininit_path.c_str()) != 0;
}

}  // namespace vantrell
