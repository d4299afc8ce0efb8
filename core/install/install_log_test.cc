/*
 * Checks the installation log from both sides: the lines the writer puts out, and what the two
 * readers make of whole, cut, altered and endless logs. The reading tests start from a sound log
 * held as a list of lines, change or cut it by line index, and feed the text through a
 * StringLogLineReader. For the reader of earlier logs a Package supplies the records to be
 * changed, and its Summary turns the outcome into one line that is compared with an expected text.
 * The line indexes, the package's initial selections and the expected summaries therefore depend
 * on each other and must be changed together. The splitter is tested separately with several piece
 * sizes and with a byte source that fails once.
 */
#include "core/install/install_log.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/folders/special_folders.h"
#include "core/script/components.h"
#include "core/script/file_types.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

// --- writing

TComponentData Component(const std::string& name, bool optional, bool selected, bool required = false,
                         std::vector<uint8_t> dependencies = {}) {
  TComponentData c;
  c.Name = name;
  c.Optional = optional;
  c.Selected = selected;
  c.Required = required;
  // Dependencies are positions in the component list, counted from 0: the package below gives Docs
  // {1}, which is Tools.
  c.Dependencies = std::move(dependencies);
  return c;
}

// Compares the complete text, so any change of the layout shows up here. The three writers are
// called in the order of the log's sections, because a reader finds a section only by its place
// after the one before.
TEST(InstallLogWriter, OneInstallationLineByLine) {
  LogHeader header;
  header.ProductTitle = "Mirelda Demo 2.1";
  header.ReleaseDate = 37000;  // 19 April 2001
  header.PublisherName = "Mirelda";
  header.ProductName = "Demo";
  header.ProductVersion = "2.1";
  header.UninstallerTexts = {"Remove %s?", "Removing files", "Done", "Keep %s?", "Restart", "Failed"};
  header.LogProgramLine = LogProgramLine("C:\\Program Files\\Demo\\cleanup.exe", "/quiet");
  SpecialFolders folders;
  folders.Add("%APPFOLDER%", {"&Application folder", "C:\\Program Files\\Demo", false});
  folders.Add("%APPCOMMONFOLDER%", {"&Common folder", "C:\\Program Files\\Common Files\\Mirelda", true});
  // The key is added in lower case and comes out as %DATA%, and the empty path still takes a line
  // of its own. Without that line the reader would take the next section's count for the path.
  folders.Add("%data%", {"Data", "", false});
  std::vector<TComponentData> components;
  // The four components cover the four flag texts: Program gives "S", Tools "R", Extras an empty
  // line and Docs "SR". Whether a component is optional does not appear in the log.
  components.push_back(Component("Program", false, true));
  components.push_back(Component("Tools", true, false, true));
  components.push_back(Component("Extras", true, false));
  components.push_back(Component("Docs", true, true, true));

  StringLogSink sink;
  WriteLogHeader(sink, header);
  WriteLogFolders(sink, folders);
  WriteLogComponents(sink, components);

  EXPECT_EQ(sink.Text(),
            "; Vantrell Installation Log\r\n"
            "; Please do not delete or alter this file.\r\n"
            "; It is needed whenever you want to update or uninstall Mirelda Demo 2.1\r\n"
            "; Written by the installer of the Vantrell package builder,\r\n"
            "; made by Mirelda.\r\n"
            "1\r\n"
            "Mirelda Demo 2.1\r\n"
            "2001\r\n"
            "4\r\n"
            "19\r\n"
            "Mirelda\r\n"
            "Demo\r\n"
            "2.1\r\n"
            "Remove %s?\r\n"
            "Removing files\r\n"
            "Done\r\n"
            "Keep %s?\r\n"
            "Restart\r\n"
            "Failed\r\n"
            "\"C:\\Program Files\\Demo\\cleanup.exe\" /quiet\r\n"
            "3\r\n"
            "%APPFOLDER%\r\n"
            "&Application folder\r\n"
            "C:\\Program Files\\Demo\r\n"
            "%APPCOMMONFOLDER%\r\n"
            "&Common folder\r\n"
            "*C:\\Program Files\\Common Files\\Mirelda\r\n"
            "%DATA%\r\n"
            "Data\r\n"
            "\r\n"
            "4\r\n"
            "Program\r\n"
            "S\r\n"
            "Tools\r\n"
            "R\r\n"
            "Extras\r\n"
            "\r\n"
            "Docs\r\n"
            "SR\r\n");
}

// A line break inside a text is replaced byte by byte, so the CR LF in the publisher's name
// becomes two blanks and the lone CR or LF one. The log is read back through the splitter, because
// a break that survived would show as an extra line there.
TEST(InstallLogWriter, LineBreaksInsideTextsCannotShiftTheLayout) {
  LogHeader header;
  header.ReleaseDate = 36526;
  header.PublisherName = "Mirelda\r\nLtd";
  header.ProductName = "Demo\rPro";
  header.UninstallerTexts[2] = "a\nb";
  StringLogSink sink;
  WriteLogHeader(sink, header);
  std::vector<TComponentData> components;
  components.push_back(Component("Two\r\nLines", true, true));
  WriteLogComponents(sink, components);

  StringLogLineReader reader(sink.Text());
  std::vector<std::string> lines;
  for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  // 20 header lines, the component count, one name and one flags line make 23. The folder section
  // is left out here, so the count follows the header directly at index 20.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[10], "Mirelda  Ltd");
  EXPECT_EQ(lines[11], "Demo Pro");
  EXPECT_EQ(lines[15], "a b");
  EXPECT_EQ(lines[21], "Two  Lines");
  EXPECT_EQ(lines[22], "S");
}

// An empty path gives an empty line even when there are parameters. Only a blank in the path
// brings the quotes; the blank in "/x /y" leaves the path unquoted.
TEST(InstallLogWriter, LogProgramLine) {
  struct Case {
    const char* name;
    const char* path;
    const char* parameters;
    const char* line;
  } cases[] = {
      {"not installed", "", "/x", ""},
      {"plain path", "C:\\Demo\\log.exe", "", "C:\\Demo\\log.exe"},
      {"with parameters", "C:\\Demo\\log.exe", "/x /y", "C:\\Demo\\log.exe /x /y"},
      {"a blank quotes the path", "C:\\My Demo\\log.exe", "", "\"C:\\My Demo\\log.exe\""},
      {"quoted, then parameters", "C:\\My Demo\\log.exe", "-a", "\"C:\\My Demo\\log.exe\" -a"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogProgramLine(c.path, c.parameters), c.line) << c.name;
}

// The search begins at the name without a number and takes the first free one, so a gap is filled:
// with Pentaro.log and Pentaro2.log present the answer is Pentaro1.log.
TEST(InstallLogWriter, ChooseLogPath) {
  struct Case {
    const char* name;
    const char* folder;
    std::set<std::string> existing;
    const char* path;
  } cases[] = {
      {"free", "C:\\Demo", {}, "C:\\Demo\\Pentaro.log"},
      {"taken by another product", "C:\\Demo", {"C:\\Demo\\Pentaro.log"}, "C:\\Demo\\Pentaro1.log"},
      {"first number taken too",
       "C:\\Demo",
       {"C:\\Demo\\Pentaro.log", "C:\\Demo\\Pentaro1.log"},
       "C:\\Demo\\Pentaro2.log"},
      {"a gap is used", "C:\\Demo", {"C:\\Demo\\Pentaro.log", "C:\\Demo\\Pentaro2.log"}, "C:\\Demo\\Pentaro1.log"},
      {"the root keeps one backslash", "C:\\", {}, "C:\\Pentaro.log"},
  };
  for (const Case& c : cases) {
    // The set stands in for the disk, so the cases need no real files. Its lookup is exact, case
    // included, which means the listed names must match the spelling that ChooseLogPath builds.
    EXPECT_EQ(ChooseLogPath(c.folder, [&](const std::string& p) { return c.existing.count(p) > 0; }), c.path)
        << c.name;
  }
  // With every name reported as taken the search has to run through all numbers up to
  // kMaxLogFileNumber before it throws; this shows that it ends.
  EXPECT_THROW(ChooseLogPath("C:\\Full", [](const std::string&) { return true; }), EInOutError);
}

// --- splitting lines

TEST(InstallLogLines, LineEndsAndTheLengthBound) {
  // A line end closes a line and does not open another: "a\r" gives one line, not a second empty
  // one. CR LF counts as one end only in that order, so "a\n\rb" gives an empty line in the
  // middle. The explicit length 5 in the zero-byte case keeps the text from ending at the zero.
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"empty", "", {}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"lone CR and lone LF", "a\rb\nc", {"a", "b", "c"}},
      {"LF CR is two line ends", "a\n\rb", {"a", "", "b"}},
      {"empty lines stay", "\r\n\r\nx\r\n", {"", "", "x"}},
      {"CR at the very end", "a\r", {"a"}},
      {"zero bytes are text", std::string("a\0b\r\n", 5), {std::string("a\0b", 3)}},
      {"longest line", std::string(kMaxLogLineLength, 'x') + "\r\ny", {std::string(kMaxLogLineLength, 'x'), "y"}},
  };
  // The engine reads a file in pieces: every cut, a CR LF cut in two included, gives the same lines.
  for (size_t piece : {kLogPieceSize, size_t{1}, size_t{2}, size_t{3}, size_t{7}}) {
    // A piece size of 1 separates every CR from its LF, so the splitter has to remember across
    // pieces that a line feed may still belong to the line end before it.
    for (const Case& c : cases) {
      StringLogLineReader reader(c.text, piece);
      std::vector<std::string> lines;
      for (std::string line; reader.ReadLine(line);) lines.push_back(line);
      EXPECT_EQ(lines, c.lines) << c.name << ", pieces of " << piece;
    }

    // The line is one byte over the bound, once with more text after it and once running to the
    // end of the file, since the bound must hold without a line end being found.
    for (const std::string& after : {std::string("\r\nb\r\n"), std::string()}) {
      StringLogLineReader reader("a\r\n" + std::string(kMaxLogLineLength + 1, 'x') + after, piece);
      std::string line;
      ASSERT_TRUE(reader.ReadLine(line));
      EXPECT_THROW(reader.ReadLine(line), EInOutError) << "pieces of " << piece;
      // The error is final for this reader: the line "b" that follows in the first variant must
      // not come out, since the place in a damaged file can no longer be relied on.
      EXPECT_FALSE(reader.ReadLine(line)) << "nothing after a line that is too long is read, pieces of " << piece;
    }
  }
}

// Bytes from a text, of which one piece cannot be read the first time it is asked for.
class FlakyBytes : public LogLineSplitter {
 public:
  // Pieces of 4 bytes spread the short test text over several calls, so that the failure can fall
  // within a line, at a line end or at the end of the text.
  FlakyBytes(std::string text, size_t failing_call) : LogLineSplitter(4), text_(std::move(text)), failing_(failing_call) {}

 private:
  size_t ReadPiece(char* buffer, size_t size) override {
    // The calls are counted from 1 and the count moves on even when it throws, so the failure
    // happens once. It is thrown before anything is copied and before pos_ moves; the next call
    // therefore hands over the very bytes that were missed.
    if (++calls_ == failing_) throw EInOutError("The device is not ready");
    // At the end pos_ equals the text's length, where copy returns 0, the sign for the end that
    // ReadLine expects. A pos_ beyond the length would throw instead, but it grows only by what
    // was copied.
    const size_t n = text_.copy(buffer, size, pos_);
    pos_ += n;
    return n;
  }
  std::string text_;
  size_t failing_, calls_ = 0, pos_ = 0;
};

// An error of the byte source must leave the part of a line already collected in place, so that
// calling ReadLine again completes that line rather than starting in its middle.
TEST(InstallLogLines, AnErrorOfTheBytesPassesAndLosesNothing) {
  const std::string text = "first\r\nsecond line\r\nthird";
  // The text has 25 bytes: six full pieces, a seventh of one byte and an eighth call that returns
  // 0. Failing at calls 1 to 8 thus covers each of them, the one that reports the end included.
  for (size_t failing = 1; failing <= 8; ++failing) {
    FlakyBytes reader(text, failing);
    std::vector<std::string> lines;
    bool failed = false;
    for (;;) {
      std::string line;
      try {
        if (!reader.ReadLine(line)) break;
      } catch (const EInOutError&) {
        EXPECT_FALSE(failed) << "call " << failing;
        failed = true;
        // Asks the same reader again after the error. The check above keeps this from looping for
        // ever unnoticed: a second failure is reported.
        continue;
      }
      lines.push_back(line);
    }
    EXPECT_TRUE(failed) << "call " << failing;
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second line", "third"})) << "call " << failing;
  }
}

// --- reading

// The records of a package as the preparation hands them to the reader: two header folders,
// a fixed program, optional tools (off), extras (on) and documents (off, needing the tools), and
// one file type with one verb.
struct Package {
  Package() {
    folders.Add("%APPFOLDER%", {"&Application folder", "C:\\Program Files\\Demo", false});
    folders.Add("%APPMENU%", {"&Program menu", "C:\\Menu\\Demo", false});
    components.push_back(Component("Program", false, true));
    components.push_back(Component("Tools", true, false));
    components.push_back(Component("Extras", true, true));
    // {1} is the position of Tools in this list, so the order of these four calls matters.
    // Selecting Docs makes Tools required, which one of the damaged logs relies on.
    components.push_back(Component("Docs", true, false, false, {1}));
    TFileType type;
    type.DisplayText = ".dmo -> Demo Document (open)";
    type.Description = "Demo Document";
    type.Extension = ".dmo";
    type.IconFile = 0;
    TFileTypeAction open;
    open.Verb = "Open";
    open.Program = 0;
    // The action is keyed by the verb in lower case while its record says "Open". The reader has
    // to match the log's spelling to the key and leave the record's own spelling alone.
    type.Actions = {{"open", open}};
    types.push_back(type);
  }

  // The targets point at this package's own members, so the results stay here after the call for
  // Summary and the tests to look at.
  void Read(LogLineReader& reader, const LogReadBounds& bounds = {}) {
    PreviousLogTargets targets;
    targets.Folders = &folders;
    targets.Components = &components;
    targets.FileTypes = &types;
    targets.OldFiles = &old_files;
    targets.RegistryLog = &registry_log;
    // Paths that contain "gone" count as missing; a test marks a file as deleted merely by its
    // name.
    targets.FileExists = [](const std::string& path) { return path.find("gone") == std::string::npos; };
    targets.ShowNotice = [this](const std::string& title, int32_t date) {
      notices.push_back(title + "@" + std::to_string(date));
    };
    ReadPreviousLogLines(reader, targets, bounds);
  }
  void Read(const std::string& text) {
    StringLogLineReader reader(text);
    Read(reader);
  }

  // What the reader may change, in one line: notice | folders | components | lists | file types.
  std::string Summary() const {
    // "-" stands for no notice. The number of calls is added only when there was more than one, so
    // a repeated notice makes the comparison fail without burdening the expected texts.
    std::string out = "notice=" + (notices.empty() ? std::string("-") : notices[0]);
    if (notices.size() > 1) out += " (shown " + std::to_string(notices.size()) + " times)";
    out += " |";
    for (const auto& item : folders)
      out += " " + item.Key + "=" + (item.Folder->Shared ? "*" : "") + item.Folder->Path;
    out += " |";
    for (const TComponentData& c : components)
      out += " " + c.Name + "=" + (c.Selected ? "S" : "") + (c.Required ? "R" : "");
    // "none" and "0" are kept apart: "none" means that the reader did not get as far as that
    // section, "0" that it began the list and found nothing to put in.
    out += " | old=" + (old_files ? std::to_string(old_files->size()) : "none");
    out += " reg=" + (registry_log ? std::to_string(registry_log->size()) : "none") + " |";
    for (const TFileType& t : types) {
      // "!" marks a type or verb that only the log names, "*" one that took over lines from the
      // log. So ".dmo* open* print!*" is a known type with its known verb, and a second verb added
      // from the log.
      out += " " + t.Extension + (t.LogOnly ? "!" : "") + (t.Logged ? "*" : "");
      for (const auto& [verb, action] : t.Actions)
        out += " " + verb + (action.LogOnly ? "!" : "") + (action.Logged ? "*" : "");
      out += " ;";
    }
    return out;
  }

  SpecialFolders folders;
  std::vector<TComponentData> components;
  std::vector<TFileType> types;
  std::optional<TSortedStrings> old_files, registry_log;
  // A list rather than a single text, so that a notice shown twice can be noticed.
  std::vector<std::string> notices;
};

// A log as an earlier installation of the package wrote it (line numbers from 0 in comments).
std::vector<std::string> SoundLogLines() {
  // Tests address these lines by index and cut the list by count, so a line added or removed here
  // shifts every test that changes a later one. The data holds a special case in nearly every
  // section: keys and extensions in another case, an empty path, a missing file, and a type and a
  // verb that the package does not have.
  return {
      "; Vantrell Installation Log",  // 0
      "; Please do not delete or alter this file.",
      "; It is needed whenever you want to update or uninstall Mirelda Demo 1.0",
      "; c4",
      "; c5",
      "1",  // 5: version
      "Mirelda Demo 1.0",
      "2000",  // 7: year, month, day
      "1",
      "1",
      "Mirelda",  // 10
      "Demo",
      "1.0",
      "u59",  // 13 to 18
      "u60",
      "u61",
      "u62",
      "u63",
      "u64",
      "",   // 19: log program
      "3",  // 20: folders
      "%APPFOLDER%",
      "&Application folder",
      "D:\\Old\\Demo",  // 23
      "%appmenu%",
      "Menu",
      "",  // 26: an empty path line keeps the folder
      "%data%",
      "Data",
      "*D:\\Data\\",  // 29
      "3",            // 30: components
      "tools",
      "S",
      "Extras",
      "R",  // 34: unselects an optional component
      "Program",
      "",                       // 36: a fixed component keeps its selection
      "D:\\Old\\Demo\\demo.exe",  // 37: installed files
      "D:\\Old\\Demo\\gone.dll",
      "%%%",                                    // 39
      "HKEY_CURRENT_USER\\Software\\Demo\tPath",  // 40: registry
      "%%%",
      ".DMO",  // 42: file types
      "Old class",
      "Demo Document",
      "old.ico,0",
      "D:\\Old\\Demo\\demo.exe,0",  // 46
      "Open",
      "old open",
      "\"D:\\Old\\Demo\\demo.exe\" \"%1\"",  // 49
      "Print",
      "",
      "\"D:\\Old\\Demo\\demo.exe\" /p \"%1\"",
      "%",  // 53
      ".old",
      "",
      "Old type",
      "",
      "",
      "%",    // 59
      "%%%",  // 60
  };
}

// Every line gets the line end, the last one too, as in a written log. A test that wants none
// there has to cut it off.
std::string Join(const std::vector<std::string>& lines, const char* line_end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + line_end;
  return text;
}
std::string Cut(size_t count) {
  std::vector<std::string> lines = SoundLogLines();
  lines.resize(count);
  return Join(lines);
}
std::string With(size_t index, const std::string& line) {
  std::vector<std::string> lines = SoundLogLines();
  // The index is checked and throws when it is out of range. The new text may hold line ends of
  // its own, which is how a test puts several lines in the place of one.
  lines.at(index) = line;
  return Join(lines);
}
// For damage that needs two lines at once: 30 February takes month 2 at index 8 together with day
// 30 at index 9.
std::string With(std::initializer_list<std::pair<size_t, std::string>> changes) {
  std::vector<std::string> lines = SoundLogLines();
  for (const auto& [index, line] : changes) lines.at(index) = line;
  return Join(lines);
}

const std::string kUntouched =
    "notice=- | %APPFOLDER%=C:\\Program Files\\Demo %APPMENU%=C:\\Menu\\Demo | Program=S Tools= Extras=S "
    "Docs= | old=none reg=none | .dmo open ;";
const std::string kNoticeOnly =
    "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=C:\\Program Files\\Demo %APPMENU%=C:\\Menu\\Demo | "
    "Program=S Tools= Extras=S Docs= | old=none reg=none | .dmo open ;";
// How the sound log leads here: the empty path line keeps the menu folder, and "*D:\Data\" loses
// its last backslash. Extras is unselected by its flag "R", yet shows no R, because Required is
// worked out from the selection and not taken from the log. Docs stays as it was since the log
// does not name it. Of the two installed files one is missing, so one is left.
const std::string kEverything =
    "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
    "Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo* open* print!* ; .old!* ;";

// Damage must keep what was read before it and change nothing after it. The notice appears as soon
// as the date is read, so a log cut inside the uninstaller texts still shows it, while an
// impossible date suppresses it. Here a format version of 2 is accepted, unlike in ReadInstallLog.
TEST(PreviousLogReader, SoundAndDamagedLogs) {
  struct Case {
    const char* name;
    std::string text;
    // Examples of where a cut takes effect: Cut(25) ends after a folder's key, so that folder is
    // dropped and the first one stays. Cut(46) leaves four of a block's five lines, so .dmo is
    // unchanged; Cut(47) has all five and marks it. Cut(50) adds the three lines of the first
    // verb, which marks open as well.
    std::string summary;
  } cases[] = {
      {"sound log", Join(SoundLogLines()), kEverything},
      {"lone LF line ends", Join(SoundLogLines(), "\n"), kEverything},
      {"lone CR line ends", Join(SoundLogLines(), "\r"), kEverything},
      {"no line end after the last line", Join(SoundLogLines()).substr(0, Join(SoundLogLines()).size() - 2),
       kEverything},
      {"empty file", "", kUntouched},
      {"binary bytes", std::string("\0\xff\x01\r\n\x1a", 6), kUntouched},
      {"more comments and empty lines before the version", With(4, "; c5\r\n\r\n;\r\n; more"), kEverything},
      {"version with a plus sign", With(5, "+1"), kEverything},
      {"another version number", With(5, "2"), kEverything},
      // The rest part then starts at the title, which is no count.
      {"version with a blank", With(5, " 1"), kUntouched},
      {"version not a number", With(5, "1.0"), kUntouched},
      {"version too large", With(5, "99999999999"), kUntouched},
      {"month 13", With(8, "13"), kUntouched},
      {"30 February", With({{8, "2"}, {9, "30"}}), kUntouched},
      {"day 0", With(9, "0"), kUntouched},
      {"year 0", With(7, "0"), kUntouched},
      {"day not a number", With(9, "first"), kUntouched},
      {"ends inside the comments", Cut(3), kUntouched},
      {"ends after the date", Cut(10), kUntouched},
      {"ends inside the uninstaller texts", Cut(15), kNoticeOnly},
      {"ends after the header", Cut(20), kNoticeOnly},
      {"folder count not a number", With(20, "three"), kNoticeOnly},
      {"folder count beyond the bound", With(20, std::to_string(kMaxLogItems + 1)), kNoticeOnly},
      {"ends inside the folders", Cut(25),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo | Program=S Tools= "
       "Extras=S Docs= | old=none reg=none | .dmo open ;"},
      {"shared path with a trailing backslash", With(23, "*D:\\Shared\\"),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=*D:\\Shared %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo* open* print!* ; .old!* ;"},
      {"two trailing backslashes keep one", With(23, "D:\\Old\\Demo\\\\"),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo\\ %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo* open* print!* ; .old!* ;"},
      {"ends inside the components", Cut(33),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras=S Docs= | old=none reg=none | .dmo open ;"},
      // Docs needs Tools: Required is recomputed although the list ends early.
      {"lower-case flag, then the end", Cut(30) + "2\r\nDOCS\r\ns\r\n",
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=R Extras=S Docs=S | old=none reg=none | .dmo open ;"},
      {"unknown component", With(31, "Nothing"),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools= Extras= Docs= | old=1 reg=1 | .dmo* open* print!* ; .old!* ;"},
      {"files section without its end", Cut(39),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=none | .dmo open ;"},
      {"line too long inside the files", With(38, std::string(kMaxLogLineLength + 1, 'x')),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=none | .dmo open ;"},
      {"ends right after the installed files", Cut(40),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=0 | .dmo open ;"},
      {"registry without its end", Cut(41),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo open ;"},
      {"ends inside a block's first lines", Cut(46),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo open ;"},
      {"ends before the first verb", Cut(47),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo* open ;"},
      {"ends after a verb", Cut(50),
       "notice=Mirelda Demo 1.0@36526 | %APPFOLDER%=D:\\Old\\Demo %APPMENU%=C:\\Menu\\Demo %DATA%=*D:\\Data | "
       "Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo* open* ;"},
      {"no closing line after the blocks", Cut(60), kEverything},
  };
  for (const Case& c : cases) {
    // The reader changes the records in place, so each case needs a new package; otherwise one
    // log's leftovers would show in the next summary.
    Package package;
    package.Read(c.text);
    EXPECT_EQ(package.Summary(), c.summary) << c.name;
  }
}

// Looks at the fields that the one-line summary leaves out: captions, the prior values, and the
// logged lines kept word for word.
TEST(PreviousLogReader, SoundLogFillsEveryRecord) {
  Package p;
  p.Read(Join(SoundLogLines()));

  // A folder only the log names is added under its key in upper case with its caption; a
  // known one keeps its own caption.
  ASSERT_EQ(p.folders.size(), 3u);
  EXPECT_EQ(p.folders.Key(2), "%DATA%");
  EXPECT_EQ(p.folders[2].Caption, "Data");
  EXPECT_EQ(p.folders[1].Caption, "&Program menu");

  ASSERT_TRUE(p.old_files.has_value());
  // The file whose name contains "gone" was filtered out by FileExists while reading.
  EXPECT_EQ(p.old_files->Items(), std::vector<std::string>{"D:\\Old\\Demo\\demo.exe"});
  EXPECT_EQ(p.registry_log->Items(), std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Demo\tPath"});

  ASSERT_EQ(p.types.size(), 2u);
  const TFileType& dmo = p.types[0];
  EXPECT_FALSE(dmo.LogOnly);
  EXPECT_EQ(dmo.PriorDescription, "Old class");
  EXPECT_EQ(dmo.PriorIcon, "old.ico,0");
  // The five lines of the block are kept as logged, joined by CR LF with none after the last. The
  // spelling is the log's ".DMO", not the package's ".dmo".
  EXPECT_EQ(dmo.LoggedText, ".DMO\r\nOld class\r\nDemo Document\r\nold.ico,0\r\nD:\\Old\\Demo\\demo.exe,0");
  ASSERT_EQ(dmo.Actions.size(), 2u);
  const TFileTypeAction& open = dmo.Actions[0].second;
  EXPECT_FALSE(open.LogOnly);
  EXPECT_EQ(open.Verb, "Open") << "a known verb keeps its record";
  EXPECT_EQ(open.PriorCommand, "old open");
  EXPECT_EQ(open.LoggedText, "Open\r\nold open\r\n\"D:\\Old\\Demo\\demo.exe\" \"%1\"");
  EXPECT_EQ(dmo.Actions[1].first, "print");
  const TFileTypeAction& print = dmo.Actions[1].second;
  // For a verb that only the log has, both the key and the record get the lower-case form, while
  // LoggedText below keeps "Print". No file of the package belongs to it, hence kNoDataFile.
  EXPECT_EQ(print.Verb, "print");
  EXPECT_EQ(print.Program, kNoDataFile);
  EXPECT_EQ(print.PriorCommand, "");
  EXPECT_EQ(print.LoggedText, "Print\r\n\r\n\"D:\\Old\\Demo\\demo.exe\" /p \"%1\"");

  const TFileType& old = p.types[1];
  EXPECT_EQ(old.DisplayText, "");
  EXPECT_EQ(old.Extension, ".old");
  EXPECT_EQ(old.IconFile, kNoDataFile);
  EXPECT_TRUE(old.Actions.empty());
  // Five lines with four line ends between them: the extension, an empty prior description, "Old
  // type" and two empty icon lines. The trailing CR LF comes from the empty last line and is no
  // terminator.
  EXPECT_EQ(old.LoggedText, ".old\r\n\r\nOld type\r\n\r\n");
}

// When several records match, without regard to case, the last one in the list takes the logged
// data and the others stay untouched.
TEST(PreviousLogReader, LaterBlocksAndDuplicatesFindTheLastMatch) {
  Package p;
  TFileType twin = p.types[0];
  twin.Extension = ".DMO";
  twin.Actions.clear();
  p.types.push_back(twin);
  p.components.push_back(Component("extras", true, true));  // found before "Extras"
  std::vector<std::string> lines = SoundLogLines();
  lines[40] = "b\tX";
  // Inserting before the closing line at index 41 makes the section read b/X, A/Y, B/x, a/Y. The
  // third and fourth repeat the first two but for case and are dropped, which leaves two lines.
  lines.insert(lines.begin() + 41, {"A\tY", "B\tx", "a\tY"});
  p.Read(Join(lines));

  EXPECT_TRUE(p.types[1].Logged) << "the last type of the extension takes the block";
  EXPECT_FALSE(p.types[0].Logged);
  // The log's "R" for Extras reaches the added component at index 4. The original at index 2 keeps
  // the selection it began with.
  EXPECT_FALSE(p.components[4].Selected);
  EXPECT_TRUE(p.components[2].Selected);
  // Sorted, equal lines once, the first one read kept.
  EXPECT_EQ(p.registry_log->Items(), (std::vector<std::string>{"A\tY", "b\tX"}));
}

// An earlier log that goes on for ever in one place.
class EndlessLog : public LogLineReader {
 public:
  EndlessLog(size_t header_lines, std::vector<std::string> repeated)
      : head_(SoundLogLines()), repeated_(std::move(repeated)) {
    // Keeps the first lines of the sound log, so that the reader arrives at the section under test
    // in good order before the repetition begins.
    head_.resize(header_lines);
  }
  // Never returns false, so the reader under test has to stop by its own bounds.
  bool ReadLine(std::string& line) override {
    if (next_ < head_.size()) {
      line = head_[next_++];
    } else {
      // A trailing "#" stands for the number of the line, so that every line differs.
      line = repeated_[count_ % repeated_.size()];
      // Distinct lines matter where duplicates would be merged: equal registry lines, extensions
      // or verbs would leave the lists small and the item and byte bounds untested.
      if (!line.empty() && line.back() == '#') {
        line.pop_back();
        line += std::to_string(count_);
      }
      ++count_;
    }
    return true;
  }
  // Counts the repeated lines only, not those of the head, and is public so that the test can tell
  // how far the reader went.
  size_t count_ = 0;

 private:
  std::vector<std::string> head_;
  std::vector<std::string> repeated_;
  size_t next_ = 0;
};

TEST(PreviousLogReader, EndlessLogsEndWithinTheBounds) {
  // Small bounds, each of which one case reaches first: the same stops as the product's, quickly.
  LogReadBounds bounds;
  // The short comments and the missing files run into the 5000 lines. The registry lines of a
  // little over 60000 bytes reach the 1200000 bytes after about 20 lines. Blocks of 6 lines and
  // verbs of 3 reach 100 items after some 600 and 300 lines, well before the line bound.
  bounds.MaxLines = 5000;
  bounds.MaxBytes = 20 * 60000;
  bounds.MaxItems = 100;
  const std::string long_line(60000, 'r');
  struct Case {
    const char* name;
    // How many sound lines come first: 37 leads to the installed files, 40 to the registry lines,
    // 42 to the file types, and 47 to the verbs of a block already begun.
    size_t head;
    std::vector<std::string> repeated;
  } cases[] = {
      {"comments before the version", 1, {"; again"}},
      {"installed files that are gone", 37, {"C:\\gone"}},
      {"long registry lines", 40, {long_line + "#"}},
      {"file-type blocks", 42, {"#", "", "", "", "", "%"}},
      {"verbs", 47, {"#", "", ""}},
  };
  for (const Case& c : cases) {
    Package p;
    EndlessLog log(c.head, c.repeated);
    p.Read(log, bounds);
    EXPECT_LE(log.count_, bounds.MaxLines) << c.name;
    if (p.registry_log) {
      // 1200000 / 60000 + 1 allows 21 lines. The one to spare leaves open whether the line that
      // crosses the bound is still taken.
      EXPECT_LE(p.registry_log->size(), bounds.MaxBytes / long_line.size() + 1) << c.name;
    }
    // The package brings one type of its own, and one action in it, on top of what the bound
    // allows from the log.
    EXPECT_LE(p.types.size(), 1u + bounds.MaxItems) << c.name;
    EXPECT_LE(p.types[0].Actions.size(), 1u + bounds.MaxItems) << c.name;
  }
}

// The selections and the folder path are set differently from a new package's, so that a match
// afterwards can come only from the log.
TEST(PreviousLogReader, WhatTheWriterWroteComesBack) {
  Package before;
  before.folders[0].Path = "E:\\Apps\\Demo";
  before.folders.Add("%EXTRA%", {"Extra", "E:\\Shared", true});
  before.components[1].Selected = true;   // tools on
  before.components[2].Selected = false;  // extras off
  // Required has to agree with the changed selection before the components are written, since the
  // writer puts it into the flags.
  UpdateRequired(before.components);

  LogHeader header;
  header.ProductTitle = "Mirelda Demo 1.0";
  header.ReleaseDate = 45351;  // 29 February 2024
  StringLogSink sink;
  WriteLogHeader(sink, header);
  WriteLogFolders(sink, before.folders);
  WriteLogComponents(sink, before.components);
  // The sections after the components are written line by line here, in the reader's order: files,
  // registry lines, file types. One file is named as gone, so the expected summary counts only
  // one.
  for (const char* line : {"E:\\Apps\\Demo\\demo.exe", "E:\\Apps\\Demo\\gone.txt", kLogEndOfSection,
                           "HKEY_LOCAL_MACHINE\\Software\\Demo\tPath", kLogEndOfSection, ".dmo", "", "Demo Document",
                           "", "E:\\Apps\\Demo\\demo.exe,0", "open", "", "\"E:\\Apps\\Demo\\demo.exe\" \"%1\"", "%",
                           kLogEndOfSection})
    sink.WriteLine(line);

  Package after;
  after.Read(sink.Text());
  EXPECT_EQ(after.Summary(),
            "notice=Mirelda Demo 1.0@45351 | %APPFOLDER%=E:\\Apps\\Demo %APPMENU%=C:\\Menu\\Demo "
            "%EXTRA%=*E:\\Shared | Program=S Tools=S Extras= Docs= | old=1 reg=1 | .dmo* open* ;");
  EXPECT_EQ(after.folders[2].Caption, "Extra");
}

// --- the whole log, as the uninstaller reads it

std::string LogText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> DemoLogLines() {
  // Positions used by the tests below, counted from 0: 5 is the version, 7 to 9 the date, 20 the
  // folder count, 24 the component count, 27 and 28 the files, 30 the registry line, 32 to 36 the
  // file type and 37 to 39 its verb.
  return {"; Vantrell Installation Log", "; Please do not delete or alter this file.", "; It is needed ...", "; a",
          "; b", "1", "Mirelda Demo 1.0", "2024", "2", "29", "Mirelda", "Demo", "1.0", "Removes %s", "Uninstall",
          "Really?", "Removing", "Done.", "Partly done.", "", "1", "%APPFOLDER%", "&App", "C:\\Demo", "1", "Program",
          "S", "C:\\Windows\\UnPentaro.exe", "C:\\Demo\\demo.exe", "%%%", "HKEY_CURRENT_USER\\Software\\Demo\tRuns",
          "%%%", ".dmo", "", "Demo Document", "", "C:\\Demo\\demo.exe,0", "open", "", "\"C:\\Demo\\demo.exe\" \"%1\"",
          "%", "%%%"};
}

TEST(WholeLogReader, SoundLogGivesEverySection) {
  StringLogLineReader reader(LogText(DemoLogLines()));
  const InstallLogContents log = ReadInstallLog(reader);
  // Depends on the very last "%%%"; the "%" before it only closes the verbs of the block.
  EXPECT_TRUE(log.Complete);
  EXPECT_EQ(log.Header.ProductTitle, "Mirelda Demo 1.0");
  EXPECT_EQ(log.Header.ReleaseDate, 45351);
  EXPECT_EQ(log.Header.PublisherName + "|" + log.Header.ProductName + "|" + log.Header.ProductVersion,
            "Mirelda|Demo|1.0");
  EXPECT_EQ(log.Header.UninstallerTexts[0], "Removes %s");
  EXPECT_EQ(log.Header.UninstallerTexts[5], "Partly done.");
  ASSERT_EQ(log.Folders.size(), 1u);
  EXPECT_EQ(log.Folders[0].PathLine, "C:\\Demo");
  ASSERT_EQ(log.Components.size(), 1u);
  EXPECT_EQ(log.Components[0].Flags, "S");
  // Both files are listed in the order written. This reader is given no way to ask whether a file
  // exists, so unlike the other one it leaves nothing out.
  EXPECT_EQ(log.InstalledFiles, (std::vector<std::string>{"C:\\Windows\\UnPentaro.exe", "C:\\Demo\\demo.exe"}));
  EXPECT_EQ(log.RegistryLines, (std::vector<std::string>{"HKEY_CURRENT_USER\\Software\\Demo\tRuns"}));
  ASSERT_EQ(log.FileTypes.size(), 1u);
  EXPECT_EQ(log.FileTypes[0].Icon, "C:\\Demo\\demo.exe,0");
  ASSERT_EQ(log.FileTypes[0].Verbs.size(), 1u);
  EXPECT_EQ(log.FileTypes[0].Verbs[0].Command, "\"C:\\Demo\\demo.exe\" \"%1\"");
}

// Damage within the 20 header lines makes the reader refuse the log with an exception; damage
// after them only ends the reading and leaves Complete false. The impossible date is 30 February,
// since the month in the demo log is 2.
TEST(WholeLogReader, ForeignDamagedAndShortLogs) {
  auto with = [](size_t index, const std::string& line) {
    std::vector<std::string> lines = DemoLogLines();
    lines[index] = line;
    return LogText(lines);
  };
  auto first = [](size_t count) {
    std::vector<std::string> lines = DemoLogLines();
    lines.resize(count);
    return LogText(lines);
  };
  const struct {
    const char* name;
    std::string text;
  } refused[] = {
      {"empty file", ""},
      {"another first line", with(0, "; Some other log")},
      {"another format version", with(5, "2")},
      {"a version that is no number", with(5, "one")},
      {"an impossible date", with(9, "30")},
      {"cut inside the header", first(15)},
      {"a line too long", with(6, std::string(kMaxLogLineLength + 1, 'x'))},
  };
  for (const auto& c : refused) {
    StringLogLineReader reader(c.text);
    EXPECT_THROW(ReadInstallLog(reader), EInOutError) << c.name;
  }

  const struct {
    const char* name;
    std::string text;
    // The sizes expected of the three lists. Cutting at 39 lines removes the verb's command but
    // keeps the five lines of its block, so one type is still counted. A folder count beyond the
    // bound stops the reading at once and leaves all three empty.
    size_t files, registry, types;
  } short_logs[] = {
      {"ends after the header", first(20), 0, 0, 0},
      {"ends inside the installed files", first(29), 2, 0, 0},
      {"ends inside a verb", first(39), 2, 1, 1},
      {"a count beyond the bounds", with(20, std::to_string(kMaxLogItems + 1)), 0, 0, 0},
  };
  for (const auto& c : short_logs) {
    StringLogLineReader reader(c.text);
    const InstallLogContents log = ReadInstallLog(reader);
    EXPECT_FALSE(log.Complete) << c.name;
    // The header is complete in each of these logs and must come back filled, however early the
    // rest breaks off.
    EXPECT_EQ(log.Header.ProductName, "Demo") << c.name;
    EXPECT_EQ(log.InstalledFiles.size(), c.files) << c.name;
    EXPECT_EQ(log.RegistryLines.size(), c.registry) << c.name;
    EXPECT_EQ(log.FileTypes.size(), c.types) << c.name;
  }
}

}  // namespace
}  // namespace vantrell
