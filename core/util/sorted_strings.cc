#include "core/util/sorted_strings.h"

#include <algorithm>

#include "core/util/ansi_case.h"

namespace vantrell {

std::vector<std::string>::iterator TSortedStrings::LowerBound(const std::string& text) {
  return std::lower_bound(items_.begin(), items_.end(), text,
                          [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
}

bool TSortedStrings::Add(const std::string& text) {
  auto at = LowerBound(text);
  if (at != items_.end() && AnsiCompareText(*at, text) == 0) return false;
  items_.insert(at, text);
  return true;
}

bool TSortedStrings::Contains(const std::string& text) const {
  auto at = const_cast<TSortedStrings*>(this)->LowerBound(text);
  return at != items_.end() && AnsiCompareText(*at, text) == 0;
}

bool TSortedStrings::Remove(const std::string& text) {
  auto at = LowerBound(text);
  if (at == items_.end() || AnsiCompareText(*at, text) != 0) return false;
  items_.erase(at);
  return true;
}

void RemoveListed(TSortedStrings& old_items, const TSortedStrings& new_items) {
  std::vector<std::string> kept;
  size_t n = 0, o = 0;
  const std::vector<std::string>& olds = old_items.Items();
  while (n < new_items.size() && o < olds.size()) {
    const int order = AnsiCompareText(new_items[n], olds[o]);
    if (order < 0) {
      ++n;
    } else if (order == 0) {
      ++n;
      ++o;
    } else {
      kept.push_back(olds[o++]);
    }
  }
  kept.insert(kept.end(), olds.begin() + static_cast<std::ptrdiff_t>(o), olds.end());
  TSortedStrings result;
  for (const std::string& item : kept) result.Add(item);
  old_items = std::move(result);
}

}  // namespace vantrell
