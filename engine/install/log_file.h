#pragma once
// The installation log on disk, and the reader of an earlier one.

#include <windows.h>

#include <string>

#include "core/install/install_log.h"

namespace vantrell {

// Created (replacing a file of that name) by Create; written through a buffer; closed by Close
// or when destroyed.
class TLogFile : public LogSink {
 public:
  TLogFile() = default;
  ~TLogFile() override;
  TLogFile(const TLogFile&) = delete;
  TLogFile& operator=(const TLogFile&) = delete;

  // Throws EInOutError with the system's reason.
  void Create(const std::string& path);
  void WriteLine(const std::string& line) override;
  // Writes what is buffered and closes; throws EInOutError when the rest cannot be written.
  void Close();
  bool IsOpen() const { return file_ != INVALID_HANDLE_VALUE; }

 private:
  void Flush();
  HANDLE file_ = INVALID_HANDLE_VALUE;
  std::string path_;
  std::string buffer_;
};

// Reads an earlier log from disk in pieces of kLogPieceSize bytes, split by core's splitter.
class FileLogLineReader : public LogLineSplitter {
 public:
  // Throws EInOutError when the file cannot be opened for reading.
  explicit FileLogLineReader(const std::string& path);
  ~FileLogLineReader() override;
  FileLogLineReader(const FileLogLineReader&) = delete;
  FileLogLineReader& operator=(const FileLogLineReader&) = delete;

 private:
  // Throws EInOutError with the system's reason when the file cannot be read.
  size_t ReadPiece(char* buffer, size_t size) override;
  HANDLE file_ = INVALID_HANDLE_VALUE;
};

}  // namespace vantrell
