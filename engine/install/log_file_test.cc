// The installation log on the real disk: the bytes the writer leaves, its errors, and the reader
// of an earlier log, which must split lines as the in-memory reader does across its pieces.
#include "engine/install/log_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/util/exceptions.h"
#include "engine/files/unix_tools_test_support.h"
#include "engine/files/win32_test_support.h"

namespace vantrell {
namespace {

using testing::HeldOpen;
using testing::IsUnixLink;
using testing::MakeUnixLink;
using testing::MountedTmpfs;
using testing::UnixPath;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;
using testing::Win32WriteFile;

std::vector<std::string> AllLines(LogLineReader& reader) {
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  return lines;
}

TEST(LogFile, WritesTheLinesExactlyAndReplacesAnOlderFile) {
  Win32ScratchFolder scratch;
  const std::string path = scratch.Path("Pentaro.log");
  ASSERT_TRUE(Win32WriteFile(path, std::string(200000, 'o')));
  // More than one piece of the buffer, with bytes of every kind.
  std::string expected;
  {
    TLogFile log;
    log.Create(path);
    EXPECT_TRUE(log.IsOpen());
    for (int i = 0; i < 3000; ++i) {
      std::string line = "C:\\Program Files\\Demo\\file" + std::to_string(i) + ".dat";
      if (i % 100 == 0) line = std::string("\xe9\x01\x00 tab\t", 8);
      log.WriteLine(line);
      expected += line + "\r\n";
    }
    log.WriteLine("");
    expected += "\r\n";
    log.Close();
    EXPECT_FALSE(log.IsOpen());
    log.Close();  // a second close does nothing
  }
  EXPECT_EQ(Win32ReadFile(path), expected);

  {
    TLogFile log;
    log.Create(path);
    log.WriteLine("%%%");
  }  // closed, with what was buffered, when it goes
  EXPECT_EQ(Win32ReadFile(path), "%%%\r\n");
}

TEST(LogFile, ReportsWhatCannotBeCreatedOrWritten) {
  Win32ScratchFolder scratch;
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing folder", scratch.Path("missing\\Pentaro.log")},
      {"a folder", scratch.Path()},
  };
  for (const Case& c : cases) {
    TLogFile log;
    try {
      log.Create(c.path);
      ADD_FAILURE() << c.name << ": created";
    } catch (const EInOutError& e) {
      const std::string text = e.what();
      EXPECT_EQ(text.rfind("Cannot create file " + c.path + ". ", 0), 0u) << c.name << ": " << text;
      EXPECT_GT(text.size(), ("Cannot create file " + c.path + ". ").size()) << c.name << ": the reason is told";
    }
    EXPECT_FALSE(log.IsOpen()) << c.name;
    EXPECT_THROW(log.WriteLine("x"), EInOutError) << c.name;
  }

  const std::string held = scratch.Path("held.log");
  HeldOpen holder(held);
  ASSERT_TRUE(holder.is_open());
  TLogFile log;
  EXPECT_THROW(log.Create(held), EInOutError) << "a file in use is not replaced";
}

TEST(LogFile, HoldsEveryLineOnDiskAsSoonAsItIsWritten) {
  Win32ScratchFolder scratch;
  const std::string path = scratch.Path("Pentaro.log");
  ASSERT_TRUE(Win32WriteFile(path, "a previous log\r\n"));
  TLogFile log;
  log.Create(path);
  EXPECT_EQ(Win32ReadFile(path), "") << "the previous log is replaced at once";
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    const std::string line = "C:\\Program Files\\Demo\\file" + std::to_string(i) + ".dat";
    log.WriteLine(line);
    expected += line + "\r\n";
    // As a process ended now would leave it.
    ASSERT_EQ(Win32ReadFile(path), expected) << "after line " << i;
  }
  EXPECT_EQ(scratch.List(), std::vector<std::string>{"Pentaro.log"}) << "nothing beside it";
}

TEST(LogFile, LogPathThatIsALinkIsReplacedAsALink) {
  Win32ScratchFolder scratch;
  if (UnixPath(scratch.Path()).empty()) GTEST_SKIP() << "needs Wine to make Linux links";
  const std::string victim = scratch.Path("services");
  ASSERT_TRUE(Win32WriteFile(victim, "the system's own file"));
  const std::string path = scratch.Path("Pentaro.log");
  ASSERT_TRUE(MakeUnixLink(UnixPath(victim), path, scratch.Path()));
  {
    TLogFile log;
    log.Create(path);
    log.WriteLine("; Vantrell Installation Log");
  }
  EXPECT_EQ(Win32ReadFile(victim), "the system's own file");
  EXPECT_FALSE(IsUnixLink(path, scratch.Path()));
  EXPECT_EQ(Win32ReadFile(path), "; Vantrell Installation Log\r\n");
}

TEST(LogFile, LineThatDoesNotFitOnTheDiskIsAnError) {
  Win32ScratchFolder scratch;
  MountedTmpfs disk(scratch, "small disk", "size=16k");
  if (!disk.Mounted()) GTEST_SKIP() << "needs Wine and the right to mount a small tmpfs";
  const std::string path = disk.Path() + "Pentaro.log";
  TLogFile log;
  log.Create(path);
  std::string expected;
  bool failed = false;
  for (int i = 0; i < 1000 && !failed; ++i) {
    const std::string line = std::string(90, 'x') + std::to_string(i);
    try {
      log.WriteLine(line);
      expected += line + "\r\n";
    } catch (const EInOutError& e) {
      failed = true;
      const std::string head = "Cannot write file " + path + ". ";
      EXPECT_EQ(std::string(e.what()).rfind(head, 0), 0u) << e.what();
      EXPECT_GT(std::string(e.what()).size(), head.size()) << "the reason is told";
    }
  }
  ASSERT_TRUE(failed) << "the disk never filled";
  log.Close();
  const std::string on_disk = Win32ReadFile(path);
  EXPECT_EQ(on_disk.substr(0, expected.size()), expected) << "every line before the failing one is there";
}

TEST(LogFileReader, SplitsLinesAsTheTextReaderAcrossPieces) {
  const size_t piece = 65536;
  struct Case {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"mixed line ends", "a\r\nb\rc\nd\n\re"},
      {"no line end at the end", "one\r\ntwo"},
      {"CR LF split between pieces", std::string(piece - 1, 'x') + "\r\nnext\r\n"},
      {"CR at the end of a piece, no LF", std::string(piece - 1, 'x') + "\rnext"},
      {"CR as the very last byte of a piece-sized file", std::string(piece - 1, 'x') + "\r"},
      {"longest line across pieces", "a\r\n" + std::string(kMaxLogLineLength, 'y') + "\r\nz"},
      {"many short lines", std::string(300000, '\n')},
  };
  Win32ScratchFolder scratch;
  for (const Case& c : cases) {
    const std::string path = scratch.Path("case.log");
    ASSERT_TRUE(Win32WriteFile(path, c.text)) << c.name;
    StringLogLineReader expected(c.text);
    FileLogLineReader reader(path);
    EXPECT_EQ(AllLines(reader), AllLines(expected)) << c.name;
  }
}

TEST(LogFileReader, EndsAtALineThatIsTooLong) {
  Win32ScratchFolder scratch;
  const std::string path = scratch.Path("long.log");
  ASSERT_TRUE(Win32WriteFile(path, "first\r\n" + std::string(3 * kMaxLogLineLength, 'x') + "\r\nafter\r\n"));
  FileLogLineReader reader(path);
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "first");
  EXPECT_THROW(reader.ReadLine(line), EInOutError);
  EXPECT_FALSE(reader.ReadLine(line)) << "nothing after it is read";
}

TEST(LogFileReader, FileThatCannotBeOpened) {
  Win32ScratchFolder scratch;
  const std::string missing = scratch.Path("missing.log");
  try {
    FileLogLineReader reader(missing);
    ADD_FAILURE() << "opened";
  } catch (const EInOutError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("Cannot open file " + missing + ". ", 0), 0u) << e.what();
  }
  const std::string held = scratch.Path("held.log");
  HeldOpen holder(held);
  ASSERT_TRUE(holder.is_open());
  EXPECT_THROW(FileLogLineReader reader(held), EInOutError);
}

}  // namespace
}  // namespace vantrell
