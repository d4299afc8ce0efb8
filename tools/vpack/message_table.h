#pragma once
// The message table vpack writes: the publisher's, or vpack's own English one.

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

}  // namespace vantrell::vpack
