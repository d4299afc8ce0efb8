#pragma once
// A machine for the path rule's tests: the system's folding of separators and doubled
// backslashes, a few short names spelt out long, and the paths that are links.

#include <map>
#include <set>
#include <string>

#include "core/files/path_rule.h"
#include "core/util/ansi_case.h"

namespace vantrell::testing {

template <typename Base = PathFacts>
class FakePathFacts : public Base {
 public:
  std::map<std::string, std::string> LongNames;  // short spelling that begins a path -> long
  std::set<std::string> Links;                   // upper-cased paths that are reparse points

  std::string FullLongPath(const std::string& path) const override {
    std::string full;
    for (char c : path) {
      if (c == '/') c = '\\';
      if (c == '\\' && !full.empty() && full.back() == '\\' && full.size() > 1) continue;
      full += c;
    }
    // The longest short spelling that begins the path is spelt out.
    const std::pair<const std::string, std::string>* longest = nullptr;
    for (const auto& entry : LongNames)
      if (AnsiSameText(full.substr(0, entry.first.size()), entry.first) &&
          (!longest || entry.first.size() > longest->first.size()))
        longest = &entry;
    return longest ? longest->second + full.substr(longest->first.size()) : full;
  }
  bool IsReparsePoint(const std::string& path) const override { return Links.count(AnsiUpperCase(path)) != 0; }
};

}  // namespace vantrell::testing
