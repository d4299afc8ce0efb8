// The shipped message tables, the code pages they are written in, and the manifest's choice of one.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include "core/package/messages.h"
#include "tools/vpack/code_page.h"
#include "tools/vpack/inspect.h"
#include "tools/vpack/manifest.h"
#include "tools/vpack/message_table.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/test_support.h"

namespace vantrell::vpack {
namespace {

using testing::BasicManifest;
using testing::MakeBasicFiles;
using testing::Workspace;

// The argument types of a message's directives ("s", "d"), in order; "%%" takes none.
std::string Directives(const std::string& text) {
  std::string types;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    // Skips index, width and precision, so "%0:s" gives 's' and "%-10.2d" gives 'd'.
    size_t j = i + 1;
    while (j < text.size() && std::string("0123456789:-.").find(text[j]) != std::string::npos) ++j;
    if (j < text.size() && text[j] != '%') types.push_back(static_cast<char>(std::tolower(text[j])));
    // Continues after the directive's last character. For "%%" that is the second percent sign,
    // which therefore cannot open a directive of its own: "100%% of %s" gives just "s".
    i = j;
  }
  return types;
}

// The letter after the accelerator mark, folded; 0 when the caption has none.
char Accelerator(const std::string& caption) {
  size_t at = caption.find('&');
  // "E&xit" gives 'x'. A mark at the very end has no letter after it and counts as none.
  return at == std::string::npos || at + 1 >= caption.size() ? 0 : static_cast<char>(std::tolower(caption[at + 1]));
}

std::map<std::string, std::vector<int>> PagesWithCaptions() {
  // Each page lists the indices of captions whose accelerators must differ from one another. Index
  // 28 is on three pages, so its letter has to be free on all of them. The page names serve only
  // the failure message.
  return {{"main", {4, 6, 8, 10, 12}},          {"licence", {17, 18, 28}},
          {"folders", {28, 29, 30, 31, 32, 33}}, {"components", {28, 29, 30, 38}},
          {"restart", {48, 49}}};
}

std::vector<std::string> LinesOf(const std::string& text) {
  MessageTable table;
  table.Fill(text);
  std::vector<std::string> lines;
  for (int i = 0; i < table.size(); ++i) lines.push_back(table.Get(i));
  return lines;
}

// English is the model for structure: a translation must have the same number of lines, the same
// empty ones and accelerator marks in the same messages.
TEST(ShippedTables, EveryTableMatchesTheEnglishOneLineByLine) {
  const std::vector<std::string> english = LinesOf(DefaultMessages());
  for (const ShippedLanguage& language : ShippedLanguages()) {
    SCOPED_TRACE(language.Code);
    std::vector<std::string> problems;
    std::string table = EncodeMessages(ShippedMessagesUtf8(language), language.CodePage, problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_TRUE(MessageTableProblems(table).empty());
    // EncodeMessages already ends each line with CR LF, so the normalizing step in ShippedMessages
    // must change nothing.
    EXPECT_EQ(table, ShippedMessages(language));
    std::vector<std::string> lines = LinesOf(table);
    // Has to stop the test on a mismatch, because the loop below indexes both tables with the same
    // i.
    ASSERT_EQ(lines.size(), english.size());
    for (size_t i = 0; i < lines.size(); ++i) {
      SCOPED_TRACE("message " + std::to_string(i) + ": " + DecodeFromCodePage(lines[i], language.CodePage));
      // Stricter than MessageTableProblems, which skips messages without arguments: here a stray
      // directive in one of those fails as well.
      EXPECT_EQ(Directives(lines[i]), MessageArguments(static_cast<int>(i)));
      EXPECT_EQ(lines[i].empty(), english[i].empty());  // unused indices stay empty
      EXPECT_EQ(lines[i].find('&') != std::string::npos, english[i].find('&') != std::string::npos);
      // The emptiness check comes first because front() and back() are undefined on an empty
      // string.
      if (!lines[i].empty()) EXPECT_TRUE(lines[i].front() != ' ' && lines[i].back() != ' ');
    }
    for (const auto& [page, captions] : PagesWithCaptions()) {
      // A fresh set per page, since the same letter may serve on different pages. Captions without
      // an accelerator give 0 and are passed over; insert reports false for a letter already
      // taken.
      std::set<char> seen;
      for (int index : captions)
        if (char key = Accelerator(lines[static_cast<size_t>(index)]))
          EXPECT_TRUE(seen.insert(key).second) << "accelerator '" << key << "' twice on the " << page << " page";
    }
  }
}

// Checks both directions: each language except English needs a file, and each file needs a
// language. English is exempt because its text comes from DefaultMessages.
TEST(ShippedTables, EachFileHasItsLanguageAndNoCodeTwice) {
  std::set<std::string> files;
  // Only the stem counts, so a file named de.txt would stand for the code "de".
  for (const auto& entry : std::filesystem::directory_iterator(std::string(VPACK_SOURCE_DIR) + "/messages"))
    files.insert(entry.path().stem().string());
  std::set<std::string> codes;
  for (const ShippedLanguage& language : ShippedLanguages()) {
    EXPECT_TRUE(codes.insert(language.Code).second) << language.Code;
    if (language.Code != "en") EXPECT_TRUE(files.count(language.Code)) << language.Code << " has no table file";
  }
  for (const std::string& file : files) EXPECT_TRUE(FindShippedLanguage(file)) << file << " has no language";
  // Compares pointers: both spellings must lead to the same element of the list.
  EXPECT_EQ(FindShippedLanguage("PT-br"), FindShippedLanguage("pt-BR"));
  EXPECT_EQ(FindShippedLanguage("xx"), nullptr);
}

TEST(CodePages, EncodeAndDecode) {
  struct Case {
    const char* name;
    std::string utf8;
    int code_page;
    // nullopt means that encoding must fail; `missing` below then names the character to blame, or
    // is empty for text that is not UTF-8.
    std::optional<std::string> bytes;
    std::string missing;
  };
  // The letter d is written as \x64 because a hex escape takes in every hex digit that follows:
  // "\xB3d" would be read as a single escape.
  const Case cases[] = {
      {"Polish in 1250", "\xC5\x81\xC3\xB3\x64\xC5\xBA \xC4\x85", kCentralEuropean, "\xA3\xF3\x64\x9F \xB9", ""},
      {"Czech in 1250", "\xC5\x99\xC4\x9B\xC5\xA5", kCentralEuropean, "\xF8\xEC\x9D", ""},
      {"Polish in 1252", "a\xC5\x82", kWestern, std::nullopt, "\xC5\x82"},
      {"German in 1252", "\xC3\xA4\xE2\x80\x9E\xE2\x82\xAC", kWestern, "\xE4\x84\x80", ""},
      {"German in 1250", "\xC3\x9F\xC3\xBC", kCentralEuropean, "\xDF\xFC", ""},
      {"French in 1250", "\xC3\xA8", kCentralEuropean, std::nullopt, "\xC3\xA8"},
      {"bad UTF-8", "\xC3", kWestern, std::nullopt, ""},
  };
  for (const Case& c : cases) {
    // Starts out non-empty to prove that the function clears it, both on success and for invalid
    // UTF-8.
    std::string missing = "x";
    EXPECT_EQ(EncodeInCodePage(c.utf8, c.code_page, &missing), c.bytes) << c.name;
    EXPECT_EQ(missing, c.missing) << c.name;
    if (c.bytes) EXPECT_EQ(DecodeFromCodePage(*c.bytes, c.code_page), c.utf8) << c.name;
  }
}

std::string WithLanguage(const std::string& language, const std::string& extra = {}) {
  std::string m = BasicManifest();
  // 10 is the length of "[package]\n". `extra` lands right after the language line, so its keys
  // still belong to the [package] table.
  return m.replace(m.find("[package]\n"), 10, "[package]\nlanguage = \"" + language + "\"\n" + extra);
}

std::string Refusal(const Workspace& w, const std::string& toml) {
  // Only ManifestError counts as a refusal; another exception escapes and fails the test. The
  // "(built)" marker lets the case table below expect success in the same column as error texts.
  try {
    w.Build(toml);
  } catch (const ManifestError& e) {
    return e.what();
  }
  return "(built)";
}

TEST(ManifestLanguage, ChoosesTheTableAndTheCodePage) {
  Workspace w;
  MakeBasicFiles(w);
  const ShippedLanguage& german = *FindShippedLanguage("de");
  EXPECT_EQ(w.Load(BasicManifest()).MessagesText, "");  // English by default

  Manifest m = w.Load(WithLanguage("de"));
  EXPECT_EQ(m.Language, "de");
  EXPECT_EQ(m.MessagesText, ShippedMessages(german));

  // The product's texts are written in the language's code page too.
  std::string polish = WithLanguage("pl");
  // The name's seven UTF-8 bytes must come out as the four Windows-1250 bytes expected below.
  polish.replace(polish.find("name = \"Demo\""), 13, "name = \"\xC5\xBB\xC3\xB3\xC5\x82w\"");
  Manifest p = w.Load(polish);
  EXPECT_EQ(p.CodePage, kCentralEuropean);
  EXPECT_EQ(p.ProductName, "\xAF\xF3\xB3w");

  // The manifest's own table wins over the language's.
  std::string own = DefaultMessages();
  own.replace(own.find("&Install"), 8, "&Go");
  w.Write("own.txt", own);
  // Both sides are normalized so that only the messages are compared, not the line ends.
  EXPECT_EQ(NormalizeMessages(w.Load(WithLanguage("de", "messages = \"own.txt\"\n")).MessagesText),
            NormalizeMessages(own));

  // Goes the whole way: the French table is built into a package, read back by OpenPackage, and
  // recognized by inspect as the shipped one.
  w.Build(WithLanguage("fr"));
  std::unique_ptr<OpenedPackage> package = OpenPackage(w.Path("package.pkg"));
  EXPECT_EQ(package->Messages.Get(4), "&Installer");
  EXPECT_NE(InspectText(*package).find("code page         Windows-1252 (Western European), the shipped French table"),
            std::string::npos);
}

TEST(ManifestLanguage, RefusalsNameTheLine) {
  Workspace w;
  MakeBasicFiles(w);
  std::string lines = DefaultMessages();
  std::string polish_letter = lines;
  // This letter exists in Windows-1250 but not in Windows-1252, so the same file is refused under
  // the default language and accepted under "pl".
  polish_letter.replace(polish_letter.find("E&xit"), 5, "Wyj\xC5\x9B\xC4\x87");  // "Wyjść" in line 13
  w.Write("polish.txt", polish_letter);
  std::string wrong_directive = lines;
  wrong_directive.replace(wrong_directive.find("Installing %s"), 13, "Installing %d");
  w.Write("directive.txt", wrong_directive);
  // Cuts the text just before message 4, which leaves messages 0 to 3 and so the "4 lines"
  // expected below.
  w.Write("short.txt", lines.substr(0, lines.find("&Install")));

  struct Case {
    const char* name;
    std::string manifest;
    std::string expected;
  };
  // Where a case calls the manifest builder twice, one copy is edited and the other is searched
  // for the position; both calls give the same text, so the position fits.
  const Case cases[] = {
      {"unknown language", WithLanguage("xx"), "'language' must be one of en, de, fr"},
      {"language not a text", WithLanguage("de").replace(WithLanguage("de").find("\"de\""), 4, "7"),
       "'language' must be one of"},
      {"character outside Windows-1252", BasicManifest().replace(BasicManifest().find("[package]\n"), 10,
                                                                "[package]\nmessages = \"polish.txt\"\n"),
       "line 13 (message 12) holds \"\xC5\x9B\", which Windows-1252 (Western European) lacks"},
      {"the same in Windows-1250", WithLanguage("pl", "messages = \"polish.txt\"\n"), "(built)"},
      {"product name outside the code page",
       WithLanguage("pl").replace(WithLanguage("pl").find("name = \"Demo\""), 13, "name = \"D\xC3\xA8mo\""),
       "'name' holds a character that the Windows-1250 code page lacks (\"\xC3\xA8\")"},
      {"directive that does not fit", WithLanguage("de", "messages = \"directive.txt\"\n"),
       "message 40 (line 41) \"Installing %d\" does not fit its arguments: one text (%s)"},
      {"lines missing", WithLanguage("de", "messages = \"short.txt\"\n"), "the message table has 4 lines"},
  };
  for (const Case& c : cases) {
    std::string message = Refusal(w, c.manifest);
    // Looks for a part of the message only, so the text around it may vary.
    EXPECT_NE(message.find(c.expected), std::string::npos) << c.name << ": " << message;
  }
}

TEST(TableCodePage, NamedForInspect) {
  const ShippedLanguage& polish = *FindShippedLanguage("pl");
  const ShippedLanguage& czech = *FindShippedLanguage("cs");
  std::string own_polish = ShippedMessages(polish);
  // Replacing message 0 is enough to make the table differ from the shipped one, while the other
  // lines keep the letters the judgment relies on.
  own_polish.replace(0, own_polish.find("\r\n"), "Instalator");
  std::string own_german = ShippedMessages(*FindShippedLanguage("de"));
  own_german.replace(0, own_german.find("\r\n"), "Setup");
  struct Case {
    const char* name;
    std::string table;
    std::string text;
  };
  // English is plain ASCII yet must be named as the shipped table, which holds only if the
  // comparison comes before the ASCII test. The 75 bare line ends equal no shipped table and reach
  // that test.
  const Case cases[] = {
      {"English", DefaultMessages(), "Windows-1252 (Western European), the shipped English table"},
      {"Czech", ShippedMessages(czech), "Windows-1250 (Central European), the shipped Czech table"},
      {"own ASCII table", std::string(75, '\n'), "any (ASCII only)"},
      {"own Polish table", own_polish, "Windows-1250 (Central European), judged from its letters"},
      {"own German table", own_german, "Windows-1252 (Western European), judged from its letters"},
  };
  for (const Case& c : cases) EXPECT_EQ(TableCodePageText(c.table), c.text) << c.name;
}

TEST(ListLanguages, PrintsEveryShippedTable) {
  // Runs the built program itself; the inner quotes keep a path with spaces in one piece.
  FILE* pipe = popen((std::string("\"") + VPACK_EXE + "\" build --list-languages").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  // Zero means the program ran to its end and exited with success.
  EXPECT_EQ(pclose(pipe), 0);
  for (const ShippedLanguage& language : ShippedLanguages())
    EXPECT_NE(out.find(language.Code), std::string::npos) << language.Code;
  // These two rows also pin down the columns: code, code page, English name.
  EXPECT_NE(out.find("pl     Windows-1250  Polish\n"), std::string::npos) << out;
  EXPECT_NE(out.find("de     Windows-1252  German\n"), std::string::npos) << out;
}

}  // namespace
}  // namespace vantrell::vpack
