#pragma once
// The answers of the path rule (core/files/path_rule.h) from the real file system.

#include "core/files/path_rule.h"

namespace vantrell {

class Win32PathFacts : public PathFacts {
 public:
  // GetFullPathNameA, then GetLongPathNameA on the longest part that exists.
  std::string FullLongPath(const std::string& path) const override;
  // FILE_ATTRIBUTE_REPARSE_POINT of the path itself (a link is not followed).
  bool IsReparsePoint(const std::string& path) const override;
};

// The rule's spelling of `path` on this machine (ResolvedPath with Win32PathFacts).
std::string ResolvedLocalPath(const std::string& path);

// A folder the user typed with a drive ("C:/Demo", "C:\\Demo\\") in the system's one spelling
// ("C:\Demo"); any other text as it is.
std::string SpelledOutTypedFolder(const std::string& typed);

}  // namespace vantrell
