/*
 * Checks, normalizes and encodes message tables. A shipped language's text goes from UTF-8 through
 * EncodeMessages, which converts it line by line to the language's code page, and then through
 * NormalizeMessages. MessageTable::Fill does the line splitting throughout, so the indices used
 * here agree with the ones a filled table answers to. TableCodePageText works backwards from a
 * finished table: it compares it with each shipped one before it judges from the bytes.
 */
#include "tools/vpack/message_table.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/package/messages.h"
#include "core/util/exceptions.h"
#include "core/util/format.h"
#include "tools/vpack/code_page.h"

namespace vantrell::vpack {

extern const char kDefaultMessagesText[];

struct ShippedText {
  const char* Language;
  const char* Utf8;
};
extern const ShippedText kShippedTexts[];
extern const size_t kShippedTextCount;

namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for the negative values that
  // bytes from 0x80 up can have as plain char.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Lines of `text` split as the engine splits them, without their ends.
std::vector<std::string> Lines(const std::string& text) {
  MessageTable table;
  table.Fill(text);
  std::vector<std::string> lines;
  for (int i = 0; i < table.size(); ++i) lines.push_back(table.Get(i));
  return lines;
}

}  // namespace

const std::string& DefaultMessages() {
  static const std::string text = kDefaultMessagesText;
  return text;
}

std::string MessageArguments(int index) {
  // Keyed by message index: 37 takes a text and then an integer, 72 takes two texts. An index that
  // is not listed yields an empty string, which makes MessageTableProblems skip the message.
  static const std::map<int, std::string> kArguments = {
      {0, "s"},  {3, "s"},  {5, "s"},  {37, "sd"}, {40, "s"}, {41, "s"}, {45, "s"},
      {50, "d"}, {51, "s"}, {59, "s"}, {65, "s"},  {66, "s"}, {67, "s"}, {69, "s"},
      {72, "ss"}, {73, "s"}, {74, "s"},
  };
  auto it = kArguments.find(index);
  return it == kArguments.end() ? std::string() : it->second;
}

std::vector<std::string> MessageTableProblems(const std::string& text) {
  std::vector<std::string> problems;
  MessageTable table;
  table.Fill(text);
  if (table.size() < kMinimumMessageCount) {
    problems.push_back("the message table has " + std::to_string(table.size()) +
                       " lines; the engine needs all 75 (0 to 74)");
    // Stops here because the loop below reads every index up to kMinimumMessageCount - 1, which a
    // shorter table does not have.
    return problems;
  }
  for (int i = 0; i < kMinimumMessageCount; ++i) {
    std::string args = MessageArguments(i);
    if (args.empty()) continue;
    try {
      if (args == "s") Format(table.Get(i), {"x"});
      else if (args == "d") Format(table.Get(i), {1});
      else if (args == "sd") Format(table.Get(i), {"x", 1});
      else Format(table.Get(i), {"x", "y"});
    } catch (const EConvertError&) {
      // Needs an entry for each argument string MessageArguments can return, since at() throws on
      // an unknown one.
      static const std::map<std::string, std::string> kNames = {
          {"s", "one text (%s)"}, {"d", "one integer (%d)"}, {"sd", "a text and an integer (%s, %d)"},
          {"ss", "two texts (%s, %s)"}};
      problems.push_back("message " + std::to_string(i) + " (line " + std::to_string(i + 1) + ") \"" + table.Get(i) +
                         "\" does not fit its arguments: " + kNames.at(args));
    }
  }
  return problems;
}

std::string NormalizeMessages(const std::string& text) {
  MessageTable table;
  table.Fill(text);
  std::string out;
  for (int i = 0; i < table.size(); ++i) out += table.Get(i) + "\r\n";
  return out;
}

const std::vector<ShippedLanguage>& ShippedLanguages() {
  // FindShippedLanguage returns pointers into this vector, so it must stay unchanged once built.
  static const std::vector<ShippedLanguage> kLanguages = {
      {"en", "English", kWestern},          {"de", "German", kWestern},
      {"fr", "French", kWestern},           {"es", "Spanish", kWestern},
      {"it", "Italian", kWestern},          {"nl", "Dutch", kWestern},
      {"pt-BR", "Portuguese (Brazil)", kWestern}, {"da", "Danish", kWestern},
      {"sv", "Swedish", kWestern},          {"nb", "Norwegian (Bokmål)", kWestern},
      {"fi", "Finnish", kWestern},          {"pl", "Polish", kCentralEuropean},
      {"cs", "Czech", kCentralEuropean},
  };
  return kLanguages;
}

const ShippedLanguage* FindShippedLanguage(const std::string& code) {
  for (const ShippedLanguage& language : ShippedLanguages())
    if (Lower(language.Code) == Lower(code)) return &language;
  return nullptr;
}

std::string ShippedMessagesUtf8(const ShippedLanguage& language) {
  if (language.Code == "en") return DefaultMessages();
  for (size_t i = 0; i < kShippedTextCount; ++i)
    if (language.Code == kShippedTexts[i].Language) return kShippedTexts[i].Utf8;
  // Reached when a language is listed in ShippedLanguages but has no text in kShippedTexts.
  throw EInvalidOperation("vpack was built without the " + language.Name + " message table");
}

std::string ShippedMessages(const ShippedLanguage& language) {
  std::vector<std::string> problems;
  std::string table = EncodeMessages(ShippedMessagesUtf8(language), language.CodePage, problems);
  // A table with problems lacks lines, so it is never returned; only the first problem is
  // reported.
  if (!problems.empty()) throw EInvalidOperation("the " + language.Name + " message table: " + problems[0]);
  return NormalizeMessages(table);
}

std::string EncodeMessages(const std::string& utf8, int code_page, std::vector<std::string>& problems) {
  std::vector<std::string> lines = Lines(utf8);
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    // Stays empty when the line is not valid UTF-8, which is how the two kinds of failure are told
    // apart below. A failed line is left out of the result, so later messages move up an index:
    // the result is usable only if no problem was added.
    std::string missing;
    std::optional<std::string> line = EncodeInCodePage(lines[i], code_page, &missing);
    if (line) {
      out += *line + "\r\n";
      continue;
    }
    std::string where = "line " + std::to_string(i + 1) + " (message " + std::to_string(i) + ")";
    problems.push_back(missing.empty() ? where + " is not valid UTF-8"
                                       : where + " holds \"" + missing + "\", which " + CodePageName(code_page) +
                                             " lacks");
  }
  return out;
}

std::string TableCodePageText(const std::string& table) {
  // Shipped tables are normalized too, so a table that differs only in its line ends still
  // matches.
  std::string normal = NormalizeMessages(table);
  // Runs before the ASCII test, so that an unchanged shipped table is named as such even if it is
  // plain ASCII.
  for (const ShippedLanguage& language : ShippedLanguages())
    if (normal == ShippedMessages(language))
      return CodePageName(language.CodePage) + ", the shipped " + language.Name + " table";
  if (std::all_of(normal.begin(), normal.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80; }))
    return "any (ASCII only)";
  // Letters of Windows-1250 that are signs or unassigned in Windows-1252 (l with stroke, a with
  // ogonek, z with dot, t with caron...) betray a Central European text when they follow a letter.
  static const std::string kCentral = "\x8D\x8F\x9D\xA3\xA5\xAF\xB3\xB9\xBC\xBE\xBF";
  auto letter = [](uint8_t c) { return std::isalpha(c) || c >= 0xC0; };
  int central = 0;
  // Starts at 1 because each byte is judged with the one before it. In "\xAF\xF3\xB3w" the leading
  // 0xAF does not count, but 0xB3 after 0xF3 does, and one hit is enough for Central European.
  for (size_t i = 1; i < normal.size(); ++i)
    if (kCentral.find(normal[i]) != std::string::npos && letter(static_cast<uint8_t>(normal[i - 1]))) ++central;
  return CodePageName(central > 0 ? kCentralEuropean : kWestern) + ", judged from its letters";
}

}  // namespace vantrell::vpack
