#include "tools/vpack/message_table.h"

#include <map>

#include "core/package/messages.h"
#include "core/util/exceptions.h"
#include "core/util/format.h"

namespace vantrell::vpack {

extern const char kDefaultMessagesText[];

const std::string& DefaultMessages() {
  static const std::string text = kDefaultMessagesText;
  return text;
}

std::string MessageArguments(int index) {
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
      static const std::map<std::string, std::string> kNames = {
          {"s", "one text (%s)"}, {"d", "one integer (%d)"}, {"sd", "a text and an integer (%s, %d)"},
          {"ss", "two texts (%s, %s)"}};
      problems.push_back("message " + std::to_string(i) + " \"" + table.Get(i) + "\" does not fit its arguments: " +
                         kNames.at(args));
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

}  // namespace vantrell::vpack
