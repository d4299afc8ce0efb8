#pragma once
// Names of the header files' temporary copies: a plain file name from the package, placed in the
// temporary folder, numbered when the name is taken (readme.txt, readme2.txt, readme3.txt ...).

#include <functional>
#include <optional>
#include <string>
#include "core/util/function_ref.h"

namespace vantrell {

// Why `name` may not be used as a header file name, or nothing when it may: it must not be empty
// and must keep to PlainNameProblem, so that the copy stays in the temporary folder.
std::optional<std::string> HeaderFileNameProblem(const std::string& name);

// `temp_name` with `counter` inserted before the last "." of its file name (the part after the
// last "\"), or appended when the file name has no ".".
std::string NumberedName(const std::string& temp_name, int counter);

// How many numbered names are tried before giving up.
inline constexpr int kMaxNameCounter = 99999;

// `temp_name` if `exists` says it is free, else the first free numbered name from 2 on.
// Throws EInOutError when kMaxNameCounter names are all taken.
std::string ChooseFreeName(const std::string& temp_name,
                           FunctionRef<bool(const std::string&)> exists);

}  // namespace vantrell
