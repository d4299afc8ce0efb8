#pragma once
// Where the installation log's lines go: engine/ writes them to the log file, tests to a text.

#include <string>

namespace vantrell {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // `line` followed by CR LF. Throws EInOutError when it cannot be written.
  virtual void WriteLine(const std::string& line) = 0;
};

// The line that ends every section of the log.
inline constexpr const char* kLogEndOfSection = "%%%";

// Collects the lines in one text, each ended by CR LF.
class StringLogSink : public LogSink {
 public:
  void WriteLine(const std::string& line) override { text_ += line + "\r\n"; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace vantrell
