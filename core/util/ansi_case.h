#pragma once
// Letter case of single-byte texts by the ANSI rules of Windows-1252: the ASCII letters and the
// accented letters of the Latin-1 range, plus the three letters that code page adds below 0xA0.

#include <string>

namespace vantrell {

std::string AnsiUpperCase(const std::string& text);

std::string AnsiLowerCase(const std::string& text);

// Equal when both texts are the same after AnsiUpperCase.
bool AnsiSameText(const std::string& a, const std::string& b);

// Negative, zero or positive as `a` sorts before, with or after `b` when both are upper-cased:
// byte by byte as unsigned values, a text before every longer text that begins with it. Zero
// exactly when AnsiSameText.
int AnsiCompareText(const std::string& a, const std::string& b);

}  // namespace vantrell
