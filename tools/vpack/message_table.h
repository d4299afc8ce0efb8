#pragma once
// The message table vpack writes: the publisher's, or one of vpack's own (English or a shipped
// translation, encoded in its language's code page).

#include <string>
#include <vector>

namespace vantrell::vpack {

// vpack's English table, one message per line ended by CR LF, every index 0 to 74.
const std::string& DefaultMessages();

// The arguments the engine passes to message `index`: "s" per text, "d" per integer, in order;
// empty for a message used as it stands.
std::string MessageArguments(int index);

// What makes `text` unusable as the engine's table: fewer than 75 lines, or a formatted message
// whose directives do not fit its arguments. Each problem names the index.
std::vector<std::string> MessageTableProblems(const std::string& text);

// The lines of `text` ended by CR LF, as the engine splits them.
std::string NormalizeMessages(const std::string& text);

// A language whose table vpack ships.
struct ShippedLanguage {
  std::string Code;  // as the manifest names it: "de", "pt-BR"
  std::string Name;  // in English: "German"
  int CodePage;      // the ANSI code page the table is written in, and the system must use
};

// English first, then the translations.
const std::vector<ShippedLanguage>& ShippedLanguages();
// The language with `code` in any letter case, or nullptr.
const ShippedLanguage* FindShippedLanguage(const std::string& code);
// The language's table as vpack keeps it (UTF-8, lines ended by LF).
std::string ShippedMessagesUtf8(const ShippedLanguage& language);
// The language's table in its code page, lines ended by CR LF.
std::string ShippedMessages(const ShippedLanguage& language);

// A UTF-8 table in `code_page`; every line with a character the code page lacks adds a problem
// naming the line, and so does text that is not UTF-8 at all.
std::string EncodeMessages(const std::string& utf8, int code_page, std::vector<std::string>& problems);

// The code page a package's table needs, as a line for inspect: the one of the shipped table it
// equals, any for plain ASCII, otherwise judged from its letters.
std::string TableCodePageText(const std::string& table);

}  // namespace vantrell::vpack
