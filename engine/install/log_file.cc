#include "engine/install/log_file.h"

#include <algorithm>

#include "core/util/exceptions.h"
#include "engine/package/volume_host_win32.h"

namespace vantrell {
namespace {

// Lines are gathered and written in pieces of about this size.
constexpr size_t kLogPieceSize = 65536;

}  // namespace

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

bool FileLogLineReader::ReadLine(std::string& line) {
  size_t scanned = pos_;  // no line end before this
  for (;;) {
    const size_t end = buffer_.find_first_of("\r\n", scanned);
    // A CR as the last byte read may be the first half of CR LF.
    if (end != std::string::npos && !(buffer_[end] == '\r' && end + 1 == buffer_.size() && !end_)) {
      if (end - pos_ > kMaxLogLineLength) break;
      line.assign(buffer_, pos_, end - pos_);
      pos_ = end + 1;
      if (buffer_[end] == '\r' && pos_ < buffer_.size() && buffer_[pos_] == '\n') ++pos_;
      return true;
    }
    scanned = end != std::string::npos ? end : buffer_.size();
    if (scanned - pos_ > kMaxLogLineLength) break;
    if (end_) {
      if (pos_ >= buffer_.size()) return false;
      line.assign(buffer_, pos_, std::string::npos);
      pos_ = buffer_.size();
      return true;
    }
    // Read the next piece after what is left of the current line.
    buffer_.erase(0, pos_);
    scanned -= pos_;
    pos_ = 0;
    const size_t kept = buffer_.size();
    buffer_.resize(kept + kLogPieceSize);
    DWORD read = 0;
    if (!ReadFile(file_, buffer_.data() + kept, static_cast<DWORD>(kLogPieceSize), &read, nullptr)) {
      const DWORD error = GetLastError();
      buffer_.resize(kept);
      throw EInOutError(SystemErrorText(error));
    }
    buffer_.resize(kept + read);
    if (read == 0) end_ = true;
  }
  // Nothing after a line that is too long is read.
  buffer_.clear();
  pos_ = 0;
  end_ = true;
  throw EInOutError("A line of the installation log is too long");
}

}  // namespace vantrell
