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

constexpr CaseRule kSystemRule{SystemUpper, SystemLower};

}  // namespace

void InstallWin32CaseRule() { SetCaseRule(kSystemRule); }

}  // namespace vantrell
