#pragma once
// The installation log: the text file that records what an installation put on the machine, for
// the uninstaller and for a later installation of the same product. The layout is fixed (ANSI,
// lines ended by CR LF, numbers as plain decimal); the writer and the reader of an earlier log
// live here together.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/folders/special_folders.h"
#include "core/install/log_sink.h"
#include "core/util/sorted_strings.h"
#include "core/util/function_ref.h"

namespace vantrell {

struct TComponentData;
struct TFileType;

// The log's file name in its folder, and the numbered names tried after it.
inline constexpr const char* kLogFileStem = "Pentaro";
inline constexpr const char* kLogFileExtension = ".log";

inline constexpr int kMaxLogFileNumber = 99999;

// `folder` + "\Pentaro.log", or the first of "\Pentaro1.log", "\Pentaro2.log" ... for which
// `file_exists` is false. A folder that ends in a backslash gets no second one. Throws
// EInOutError when every number up to kMaxLogFileNumber is taken.
std::string ChooseLogPath(const std::string& folder,
                          FunctionRef<bool(const std::string&)> file_exists);

// Lines 1 to 20 of the log.
struct LogHeader {
  std::string ProductTitle;
  int32_t ReleaseDate = 0;  // days since 30 December 1899
  std::string PublisherName;
  std::string ProductName;
  std::string ProductVersion;
  std::array<std::string, 6> UninstallerTexts;  // messages 59 to 64, unformatted
  std::string LogProgramLine;
};

// The log program's line: the installed path, quoted when it holds a blank, then a blank and
// the parameters when there are any. Empty when `installed_path` is.
std::string LogProgramLine(const std::string& installed_path, const std::string& parameters);

// `text` as one line of the log: a carriage return or line feed inside it (a package text may
// hold one) becomes a blank, so that it cannot shift the lines after it.
std::string LogLineText(const std::string& text);

// The header, then the special folders (count, then key, caption, ["*"]path per item), then the
// components (count, then name and "", "S", "R" or "SR" per component).
void WriteLogHeader(LogSink& log, const LogHeader& header);
void WriteLogFolders(LogSink& log, const SpecialFolders& folders);
void WriteLogComponents(LogSink& log, const std::vector<TComponentData>& components);

// The lines of an earlier log, one at a time. A line ends at CR LF, a lone CR or a lone LF.
class LogLineReader {
 public:
  virtual ~LogLineReader() = default;
  // False at the end of the file. Throws EInOutError when the file cannot be read, or when a line
  // is longer than kMaxLogLineLength (a log never holds one: the file is damaged); nothing after
  // such a line is read, later calls return false.
  virtual bool ReadLine(std::string& line) = 0;
};
inline constexpr size_t kMaxLogLineLength = 65536;

// A log is read, and written, in pieces of this many bytes.
inline constexpr size_t kLogPieceSize = 65536;

// The one splitter of a log's bytes into lines, by the rules of LogLineReader, whatever the
// bytes come from: a subclass hands them over piece by piece. A line may cross any number of
// pieces, and a CR LF may be cut between two; the lines are the same for every piece size.
class LogLineSplitter : public LogLineReader {
 public:
  bool ReadLine(std::string& line) final;

 protected:
  // `piece_size` (at least 1): how many bytes ReadPiece is asked for at a time.
  explicit LogLineSplitter(size_t piece_size = kLogPieceSize) : piece_size_(piece_size ? piece_size : 1) {}
  // Copies up to `size` next bytes to `buffer` and returns how many; 0 at the end. May throw
  // EInOutError, which ReadLine passes on; a later call may try again.
  virtual size_t ReadPiece(char* buffer, size_t size) = 0;

 private:
  size_t piece_size_;
  std::string buffer_;
  size_t next_ = 0;  // where the next line begins in buffer_
  bool end_ = false;
};

// Splits a text held in memory (the uninstaller's tests, fuzzing).
class StringLogLineReader : public LogLineSplitter {
 public:
  explicit StringLogLineReader(std::string text, size_t piece_size = kLogPieceSize)
      : LogLineSplitter(piece_size), text_(std::move(text)) {}

 private:
  size_t ReadPiece(char* buffer, size_t size) override;
  std::string text_;
  size_t pos_ = 0;
};

// Bounds of what the readers take from an earlier log, so that a damaged or hostile file costs
// bounded time and memory: they stop, as at a damage, after MaxLines lines or MaxBytes bytes of
// line text, and at a folder or component count, a file-type block or a verb beyond MaxItems (a
// real log holds a few dozen of each). The product reads with the defaults.
inline constexpr size_t kMaxLogLines = 1000000;
inline constexpr size_t kMaxLogBytes = 64u << 20;
inline constexpr int32_t kMaxLogItems = 4096;
struct LogReadBounds {
  size_t MaxLines = kMaxLogLines;
  size_t MaxBytes = kMaxLogBytes;
  int32_t MaxItems = kMaxLogItems;
};

// What reading an earlier log changes. Every member is filled in place; the five pointers must be
// set, the functions may be empty (then every path counts as existing and no notice is shown).
// What an earlier installation left for this one: its log and the lists read from it.
struct PreviousInstallation {
  std::string LogPath;                        // empty: none usable; the installation chooses a name
  std::optional<TSortedStrings> OldFiles;     // paths the earlier installation left
  std::optional<TSortedStrings> RegistryLog;  // registry lines, kept across installations
  // The folder section of a log whose digest matched: where its trusted roots come from.
  std::vector<RecordedFolder> TrustedFolders;
};

struct PreviousLogTargets {
  SpecialFolders* Folders = nullptr;
  std::vector<TComponentData>* Components = nullptr;
  std::vector<TFileType>* FileTypes = nullptr;
  std::optional<TSortedStrings>* OldFiles = nullptr;
  std::optional<TSortedStrings>* RegistryLog = nullptr;
  // Whether a path of the installed-files section still names a file.
  std::function<bool(const std::string&)> FileExists;
  // Called once the header gave the previous title and release date (day number).
  std::function<void(const std::string& title, int32_t release_date)> ShowNotice;
};

// Reads an earlier log from its first line: the header part and then the rest, each under its
// own guard, so that damage ends only the part it is in; what was read before stays. Errors of
// `reader` and of ShowNotice are swallowed the same way; nothing is thrown. Numbers are decimal
// with an optional sign and nothing else (no blanks). Recomputes Required of the components once
// their selection was read, also when the log ends inside the component list. A file-type block
// or a verb that the log cuts short leaves the file types as they were.
void ReadPreviousLogLines(LogLineReader& reader, PreviousLogTargets& targets, const LogReadBounds& bounds = {});

// The first line of every log, and the one format version there is.
inline constexpr const char* kLogSignature = "; Vantrell Installation Log";
inline constexpr int32_t kLogFormatVersion = 1;

// A file-type block as the installation wrote it.
struct LoggedVerb {
  std::string Verb, PriorCommand, Command;
};
struct LoggedFileType {
  std::string Extension, PriorDescription, Description, PriorIcon, Icon;
  std::vector<LoggedVerb> Verbs;
};

struct LoggedComponent {
  std::string Name;
  std::string Flags;  // "", "S", "R" or "SR"
};

// A whole log, as the uninstaller reads it.
struct InstallLogContents {
  LogHeader Header;
  std::vector<RecordedFolder> Folders;
  std::vector<LoggedComponent> Components;
  std::vector<std::string> InstalledFiles;  // in the order written
  std::vector<std::string> RegistryLines;   // key path, tab, value name
  std::vector<LoggedFileType> FileTypes;
  // False when the log ends (or is damaged) before the closing line of its file-type section:
  // an installation that ended early; the sections read until then are filled.
  bool Complete = false;
};

// Reads a whole log with the same line rules and bounds as ReadPreviousLogLines. Throws
// EInOutError when the file is not a log of this format: a first line other than kLogSignature,
// another format version, or a header (lines 1 to 20) that is damaged or cut short. Damage after
// the header ends the reading there (Complete stays false); errors of `reader` do the same.
InstallLogContents ReadInstallLog(LogLineReader& reader, const LogReadBounds& bounds = {});

}  // namespace vantrell
