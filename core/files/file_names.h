#pragma once
// The one rule for names from the package that are joined to a folder path: header files in the
// temporary folder, data files, child folders, shortcuts and internet shortcuts in their folder.
// The builder refuses what this rule refuses, so a package that breaks it is damaged.

#include <optional>
#include <string>

namespace vantrell {

// Why `name`, joined to a folder path, would not name an entry of that folder, as a clause
// ("it holds a path separator"), or nothing when it would. Refused are exactly the names that
// could lead out of the folder (a separator, a drive or stream ":", "." and "..", also spelt with
// the trailing points and blanks that Windows drops) and the names of devices. The empty name is
// not judged here: whether it may be empty depends on what it names.
std::optional<std::string> PlainNameProblem(const std::string& name);

// CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (also with the superscript digits 1 to 3),
// CONIN$, CONOUT$ and CLOCK$, in any letter case, with or without an extension and with blanks
// before it: Windows opens the device in every folder.
bool IsDeviceName(const std::string& name);

}  // namespace vantrell
