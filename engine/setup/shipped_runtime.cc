// What Setup.exe and UnPentaro.exe replace in the C++ runtime, linked into those two programs
// only (the test binaries keep the runtime's own).
#include <cstdlib>
#include <new>

#include "core/util/exceptions.h"

// Every error is caught and reported by the program; an exception that still escapes ends the
// process without the runtime's verbose report, whose name demangler would double the size of
// the program.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

// The standard library's own failures (an index past a string's end, a length beyond the
// maximum) raised as the engine's errors. The library's versions throw std::logic_error and
// its kin, which carry a second string implementation (80 KB); these keep the programs small,
// and every caller of them catches std::exception.
namespace std {
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_length_error(const char* what) { throw vantrell::EListError(what); }
void __throw_logic_error(const char* what) { throw vantrell::EInvalidOperation(what); }
void __throw_out_of_range_fmt(const char*, ...) { throw vantrell::EListError("List index out of bounds"); }
}  // namespace std
