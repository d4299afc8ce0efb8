#pragma once
// Letter case of single-byte texts by the ANSI rules of Windows-1252: the ASCII letters and the
// accented letters of the Latin-1 range, plus the three letters that code page adds below 0xA0.

#include <string>

namespace vantrell {

std::string AnsiUpperCase(const std::string& text);

std::string AnsiLowerCase(const std::string& text);

// Equal when both texts are the same after AnsiUpperCase.
bool AnsiSameText(const std::string& a, const std::string& b);

}  // namespace vantrell
