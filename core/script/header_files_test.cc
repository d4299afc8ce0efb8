#include "core/script/header_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrell {
namespace {

// The names of `f` in the one order, as every user of the order walks it.
std::vector<std::string> InOrder(const HeaderFields& f, bool background) {
  std::vector<std::string> names;
  for (std::string HeaderFields::* field : kHeaderFileOrder)
    if (IsHeaderFileUsed(field, background) && !(f.*field).empty()) names.push_back(f.*field);
  return names;
}

TEST(HeaderFiles, OneOrderForThePackerAndTheReader) {
  HeaderFields all;
  all.IconFile = "demo.ico";
  all.ReadmeFile = "readme.txt";
  all.LicenseFile = "license.rtf";
  all.LibraryFile = "support.dll";
  all.BackgroundFile = "back.bmp";
  EXPECT_EQ(InOrder(all, true),
            (std::vector<std::string>{"demo.ico", "readme.txt", "license.rtf", "support.dll", "back.bmp"}));

  HeaderFields some = all;
  some.ReadmeFile.clear();
  some.LibraryFile.clear();
  const struct {
    const char* name;
    HeaderFields fields;
    bool background;
  } cases[] = {
      {"all five", all, true},
      {"the picture without the background", all, false},
      {"gaps", some, true},
      {"none", HeaderFields{}, true},
  };
  // The package reader numbers the files by HeaderFileNames: it must walk the same order.
  for (const auto& c : cases)
    EXPECT_EQ(HeaderFileNames(c.fields, c.background), InOrder(c.fields, c.background)) << c.name;
}

}  // namespace
}  // namespace vantrell
