#pragma once
// A sorted list of texts without duplicates, ordered and searched by AnsiCompareText: the lists
// of installed paths and registry lines that an installation and its log share.

#include <string>
#include <vector>

namespace vantrell {

class TSortedStrings {
 public:
  // Inserts `text` at its place; false (and nothing changes) when an equal item is listed.
  bool Add(const std::string& text);
  bool Contains(const std::string& text) const;
  // Removes the item equal to `text`; false when there is none.
  bool Remove(const std::string& text);

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::string& operator[](size_t index) const { return items_[index]; }
  std::vector<std::string>::const_iterator begin() const { return items_.begin(); }
  std::vector<std::string>::const_iterator end() const { return items_.end(); }
  const std::vector<std::string>& Items() const { return items_; }

 private:
  std::vector<std::string>::iterator LowerBound(const std::string& text);
  std::vector<std::string> items_;
};

// Removes from `old_items` every item that `new_items` also holds, by one merged walk over both
// sorted lists. Items after the end of the shorter walk stay.
void RemoveListed(TSortedStrings& old_items, const TSortedStrings& new_items);

}  // namespace vantrell
