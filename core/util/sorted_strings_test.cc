#include "core/util/sorted_strings.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TSortedStrings ListOf(std::initializer_list<const char*> items) {
  TSortedStrings list;
  for (const char* item : items) list.Add(item);
  return list;
}

TEST(SortedStrings, OrdersIgnoringAnsiCaseAndDropsDuplicates) {
  TSortedStrings list = ListOf({"c:\\b", "C:\\A", "c:\\a", "C:\\\xC4", "c:\\\xE4x", "C:\\B\\x"});
  EXPECT_EQ(list.Items(), (std::vector<std::string>{"C:\\A", "c:\\b", "C:\\B\\x", "C:\\\xC4", "c:\\\xE4x"}));
  EXPECT_TRUE(list.Contains("C:\\b\\X"));
  EXPECT_TRUE(list.Remove("C:\\a"));
  EXPECT_FALSE(list.Contains("c:\\A"));
  EXPECT_FALSE(list.Remove("c:\\zzz"));
}

TEST(SortedStrings, RemoveListedWalksBothLists) {
  struct Case {
    const char* name;
    std::initializer_list<const char*> olds, news, kept;
  } cases[] = {
      {"same installation", {"a", "b"}, {"A", "B"}, {}},
      {"dropped file in the middle", {"a", "b", "c"}, {"a", "c"}, {"b"}},
      {"old file after every new one", {"a", "z"}, {"a", "b"}, {"z"}},
      {"old file before every new one", {"a", "m"}, {"m", "n"}, {"a"}},
      {"nothing new", {"a"}, {}, {"a"}},
      {"nothing old", {}, {"a"}, {}},
  };
  for (const Case& c : cases) {
    TSortedStrings olds;
    for (const char* s : c.olds) olds.Add(s);
    TSortedStrings news;
    for (const char* s : c.news) news.Add(s);
    RemoveListed(olds, news);
    std::vector<std::string> kept(c.kept.begin(), c.kept.end());
    EXPECT_EQ(olds.Items(), kept) << c.name;
  }
}

}  // namespace
}  // namespace vantrell
