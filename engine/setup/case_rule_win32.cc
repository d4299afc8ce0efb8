#include "engine/setup/case_rule_win32.h"

#include <windows.h>

#include "core/util/ansi_case.h"

namespace vantrell {
namespace {

// Both calls convert in place and stop only at `length`, so zero bytes inside a text are kept.
void SystemUpper(char* text, size_t length) {
  if (length) CharUpperBuffA(text, static_cast<DWORD>(length));
}

void SystemLower(char* text, size_t length) {
  if (length) CharLowerBuffA(text, static_cast<DWORD>(length));
}

// The system's capitals of every byte, asked once: an installation compares paths thousands of
// times, and each call to the system costs more than the comparison.
unsigned char upper_table[256];
CaseRule system_rule{SystemUpper, SystemLower};

}  // namespace

void InstallWin32CaseRule() {
  // In a code page of two-byte letters a byte may be half a letter: the system converts the text.
  CPINFO info;
  if (GetCPInfo(CP_ACP, &info) && info.MaxCharSize == 1) {
    char all[256];
    for (int c = 0; c < 256; ++c) all[c] = static_cast<char>(c);
    CharUpperBuffA(all, sizeof all);
    for (int c = 0; c < 256; ++c) upper_table[c] = static_cast<unsigned char>(all[c]);
    system_rule.UpperTable = upper_table;
  } else {
    system_rule.UpperTable = nullptr;
  }
  SetCaseRule(system_rule);
}

}  // namespace vantrell
