#pragma once
// Splitting a command line into arguments the way the engine's runtime does.

#include <string>
#include <vector>

namespace vantrell {

// The arguments after the program name. Arguments are separated by any run of bytes from 0x01 to
// 0x20 (blanks, tabs); a pair of double quotes groups text that contains blanks, anywhere in an
// argument, and is removed (`a"b c"d` is `ab cd`); an empty pair where an argument would start is
// passed over; a quote left open runs to the end. The program name is the first argument by the
// same rule. A zero byte ends the command line.
std::vector<std::string> ParseParameters(const std::string& command_line);

}  // namespace vantrell
