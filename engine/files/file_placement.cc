#include "engine/files/file_placement.h"

#include <windows.h>

#include <exception>
#include <memory>
#include <optional>

#include "core/files/folder_steps.h"
#include "core/files/temp_names.h"
#include "core/package/message_ids.h"
#include "core/package/messages.h"
#include "core/package/package.h"
#include "core/package/streams.h"
#include "core/util/exceptions.h"
#include "engine/files/restart_files.h"
#include "engine/files/win32_files.h"
#include "engine/package/volume_host_win32.h"

namespace vantrell {
namespace {

// A file opened for writing, not shared.
FileHandle CreateForWriting(const std::string& path, DWORD disposition) {
  return FileHandle(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// The reason an existing directory was not found at `path`, in the system's words.
std::string NotADirectoryReason(const std::string& path) {
  const DWORD error = GetLastError();
  return SystemErrorText(PathExists(path) ? ERROR_DIRECTORY : error);
}

// Writes all of `count` bytes or fails; a short write (a full disk) counts as failure.
bool WriteAll(HANDLE file, const void* data, DWORD count) {
  DWORD written = 0;
  if (!WriteFile(file, data, count, &written, nullptr)) return false;
  if (written != count) {
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  return true;
}

std::string FileNameOf(const std::string& path) {
  const size_t slash = path.rfind('\\');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void ForceFolders(const std::string& path, const MessageTable& messages) {
  const FolderSteps steps = SplitFolderSteps(path);
  std::string reason;
  if (!IsDirectory(steps.Root)) {
    reason = NotADirectoryReason(steps.Root);
  } else {
    for (const std::string& folder : steps.Folders) {
      if (IsDirectory(folder)) continue;
      // Another process may have made it in the meantime.
      if (CreateDirectoryA(folder.c_str(), nullptr) || IsDirectory(folder)) continue;
      reason = SystemErrorText(GetLastError());
      break;
    }
  }
  if (reason.empty()) return;
  throw EInOutError(messages.Format(msg::kCannotCreateFolder, {path}) + "  (" + reason + ")\r\r" + messages.Get(msg::kPlacementErrorEnd));
}

std::string WriteErrorText(const MessageTable& messages, const std::string& destination,
                           const std::string& reason) {
  const std::string why = reason.empty() ? "" : "  (" + reason + ")";
  return messages.Format(msg::kCannotWrite, {destination}) + why + "\r\r" + messages.Get(msg::kPlacementErrorEnd);
}

void ExtractEntry(Package& package, const std::string& destination, std::string& actual_path,
                  const MessageTable& messages, const std::string& publisher_text,
                  const std::string& wininit_path, const std::function<void(int32_t)>& advance) {
  // A folder would be opened for writing by nobody, and replacing it at the next start would
  // take a whole folder away.
  if (IsDirectory(destination)) throw EInOutError(WriteErrorText(messages, destination, ""));

  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  TDecompressionStream inflater(entry);

  // Declared before the file, so that the file is closed before a failed replacement goes.
  std::optional<ReplacementFile> replacement;
  FileHandle file = CreateForWriting(destination, CREATE_ALWAYS);
  if (!file) {
    replacement.emplace(destination);
    file = CreateForWriting(replacement->Path(), CREATE_ALWAYS);
    if (!file) {
      const DWORD error = GetLastError();
      throw EInOutError("Cannot create file " + replacement->Path() + ". " + SystemErrorText(error));
    }
  }

  auto piece = std::make_unique<char[]>(kExtractPieceSize);
  auto read_piece = [&]() -> int32_t {
    try {
      return inflater.Read(piece.get(), kExtractPieceSize);
    } catch (const std::exception&) {
      throw Exception(messages.Format(msg::kEntryUnreadable, {FileNameOf(destination), publisher_text}) + "\r\r" +
                      messages.Get(msg::kPlacementErrorEnd));
    }
  };
  for (int32_t size = read_piece(); size > 0; size = read_piece()) {
    if (!WriteAll(file.get(), piece.get(), static_cast<DWORD>(size))) {
      throw EInOutError(WriteErrorText(messages, destination, ""));
    }
    if (advance) advance(size);
  }

  if (replacement) {
    file = FileHandle();
    try {
      replacement->Schedule(wininit_path);
    } catch (const EInOutError& e) {
      throw EInOutError(WriteErrorText(messages, destination, e.Message()));
    }
    actual_path = replacement->Path();
  }
}

TempCopy ExtractToTemp(Package& package, const std::string& temp_folder,
                       const std::string& file_name) {
  TempCopy copy;
  copy.TempName = temp_folder + file_name;
  auto failure = [](const std::string& path, const std::string& reason) {
    return EInOutError("An error occurred while trying to extract " + path +
                       " from the setup package:\r" + reason);
  };
  if (auto problem = HeaderFileNameProblem(file_name)) throw failure(copy.TempName, *problem);
  try {
    copy.TempPath = ChooseFreeName(copy.TempName, PathExists);
  } catch (const Exception& e) {
    throw failure(copy.TempName, e.Message());
  }

  try {
    const std::string bytes = package.ReadBlock();
    // CREATE_NEW: a file that appeared since the name was chosen is not overwritten.
    FileHandle file = CreateForWriting(copy.TempPath, CREATE_NEW);
    if (!file) throw EInOutError(SystemErrorText(GetLastError()));
    if (!WriteAll(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()))) {
      const DWORD error = GetLastError();
      file = FileHandle();
      // Nobody learns this path, so nobody would delete the partial copy later.
      DeleteFileA(copy.TempPath.c_str());
      throw EInOutError(SystemErrorText(error));
    }
  } catch (const std::exception& e) {
    throw failure(copy.TempPath, e.what());
  }
  return copy;
}

}  // namespace vantrell
