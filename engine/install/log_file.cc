#include "engine/install/log_file.h"

#include <algorithm>

#include "core/util/exceptions.h"
#include "engine/package/volume_host_win32.h"

namespace vantrell {

// --- writing

TLogFile::~TLogFile() {
  try {
    Close();
  } catch (const Exception&) {
    // Nobody is left to tell; the handle is closed all the same.
  }
}

void TLogFile::Create(const std::string& path) {
  Close();
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw EInOutError("Cannot create file " + path + ". " + SystemErrorText(error));
  }
  file_ = file;
  path_ = path;
}

void TLogFile::WriteLine(const std::string& line) {
  if (!IsOpen()) throw EInOutError("The installation log is not open");
  buffer_ += line;
  buffer_ += "\r\n";
  if (buffer_.size() >= kLogPieceSize) Flush();
}

void TLogFile::Flush() {
  size_t done = 0;
  while (done < buffer_.size()) {
    DWORD written = 0;
    const DWORD piece = static_cast<DWORD>(std::min(buffer_.size() - done, kLogPieceSize));
    const BOOL ok = WriteFile(file_, buffer_.data() + done, piece, &written, nullptr);
    if (!ok || written == 0) {
      const DWORD error = ok ? ERROR_HANDLE_DISK_FULL : GetLastError();
      // What did reach the file is not written twice; the rest is tried again with the next piece.
      buffer_.erase(0, done);
      throw EInOutError("Cannot write file " + path_ + ". " + SystemErrorText(error));
    }
    done += written;
  }
  buffer_.clear();
}

void TLogFile::Close() {
  if (!IsOpen()) return;
  struct CloseAtEnd {
    TLogFile& log;
    ~CloseAtEnd() {
      CloseHandle(log.file_);
      log.file_ = INVALID_HANDLE_VALUE;
      log.buffer_.clear();
    }
  } close_at_end{*this};
  Flush();
}

// --- reading

FileLogLineReader::FileLogLineReader(const std::string& path) {
  file_ = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    throw EInOutError("Cannot open file " + path + ". " + SystemErrorText(error));
  }
}

FileLogLineReader::~FileLogLineReader() { CloseHandle(file_); }

size_t FileLogLineReader::ReadPiece(char* buffer, size_t size) {
  DWORD read = 0;
  if (!ReadFile(file_, buffer, static_cast<DWORD>(size), &read, nullptr))
    throw EInOutError(SystemErrorText(GetLastError()));
  return read;
}

}  // namespace vantrell
