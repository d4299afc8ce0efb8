// Setup.exe: started with the path of a package file as its only argument.
#include <windows.h>

#include <cstdlib>
#include <new>

#include "core/util/exceptions.h"
#include "engine/setup/case_rule_win32.h"
#include "engine/setup/program.h"
#include "ui/system_library.h"

// Every error is caught and reported by the program; an exception that still escapes ends the
// process without the runtime's verbose report, whose name demangler would double the size of
// the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// The standard library's own failures (an index past a string's end, a length beyond the
// maximum) raised as the engine's errors. The library's versions throw std::logic_error and
// its kin, which carry a second string implementation; these keep the program small, and every
// caller of them catches std::exception.
namespace std {
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char* what) { throw vantrell::EListError(what); }
void __throw_logic_error(const char* what) { throw vantrell::EInvalidOperation(what); }
void __throw_out_of_range_fmt(const char*, ...) { throw vantrell::EListError("List index out of bounds"); }
}  // namespace std

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  // Started from a downloads folder: no library may come from there, nor from the current folder.
  vantrell::RestrictLibrarySearch();
  vantrell::InstallWin32CaseRule();
  return vantrell::RunSetup(GetCommandLineA());
}
