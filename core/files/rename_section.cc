#include "core/files/rename_section.h"

namespace vantrell {

std::vector<std::string> SplitProfileSection(const char* buffer, size_t length) {
  std::vector<std::string> entries;
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i == length || buffer[i] == '\0') {
      if (i > start) entries.emplace_back(buffer + start, i - start);
      start = i + 1;
    }
  }
  return entries;
}

std::string JoinProfileSection(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    text += entry;
    text += '\0';
  }
  text += '\0';
  if (entries.empty()) text += '\0';  // an empty list is still two zero bytes
  return text;
}

std::string ProfileSectionWithEntry(const char* buffer, size_t length, const std::string& entry) {
  std::vector<std::string> entries = SplitProfileSection(buffer, length);
  entries.push_back(entry);
  return JoinProfileSection(entries);
}

}  // namespace vantrell
