#pragma once
// The engine's error classes. Every failure is an exception with a user-readable message;
// the class tells callers apart where they must react differently.

#include <exception>
#include <string>

namespace vantrell {

// Base of every error the engine raises (the framework's base exception class). It holds its
// own text rather than deriving from std::runtime_error, whose second string implementation
// would otherwise be linked into the program.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  std::string Message() const { return message_; }
  // Class name as an unhandled-error report shows it.
  virtual const char* ClassName() const { return "Exception"; }
  // A silent error ends an action without a message.
  virtual bool Silent() const { return false; }

 private:
  std::string message_;
};

#define VANTRELL_EXCEPTION(Name, Base)                                  \
  class Name : public Base {                                            \
   public:                                                              \
    using Base::Base;                                                   \
    const char* ClassName() const override { return #Name; }            \
  }

// Input/output: a file that cannot be opened, read or written, a read past its end.
VANTRELL_EXCEPTION(EInOutError, Exception);
// An index outside a list (a message number past the end of the table).
VANTRELL_EXCEPTION(EListError, Exception);
// A caller broke an operation's contract (a control ID out of range, a second application).
VANTRELL_EXCEPTION(EInvalidOperation, Exception);
// A format string that does not fit its arguments.
VANTRELL_EXCEPTION(EConvertError, Exception);
// Memory for a buffer could not be had.
VANTRELL_EXCEPTION(EOutOfMemory, Exception);
// The package's content disagrees with itself (a count, an index or a length out of range).
VANTRELL_EXCEPTION(EPackageDamaged, Exception);

// zlib failures carry the message "error"; callers that report them build their own text.
VANTRELL_EXCEPTION(EZlibError, Exception);
VANTRELL_EXCEPTION(ECompressionError, EZlibError);
VANTRELL_EXCEPTION(EDecompressionError, EZlibError);

// The silent abort: never shown to the user.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
  const char* ClassName() const override { return "EAbort"; }
  bool Silent() const override { return true; }
};

// The user chose to stop the installation after an error: carries no text, is never shown.
class EAbortInstallation : public Exception {
 public:
  EAbortInstallation() : Exception("") {}
  const char* ClassName() const override { return "EAbortInstallation"; }
};

// Standard texts of the input/output errors.
inline constexpr const char* kReadBeyondEnd = "Read beyond end of file";
inline constexpr const char* kFileNotFound = "File not found";
inline constexpr const char* kInvalidStreamOperation = "Invalid stream operation";
inline constexpr const char* kZlibErrorText = "error";

// Calls `report` with the exception being handled, from inside a catch block: the engine's own
// errors as they are, the standard library's and unknown ones as an Exception with their text.
// Sorting them by catch clauses needs no run-time type information, which the shipped programs
// leave out.
template <typename Report>
void WithCurrentException(Report&& report) {
  try {
    throw;
  } catch (const Exception& error) {
    report(error);
  } catch (const std::exception& error) {
    report(Exception(error.what()));
  } catch (...) {
    report(Exception("Unknown error"));
  }
}

}  // namespace vantrell
