#include "core/script/header_fields.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

HeaderFields SampleFields() {
  HeaderFields f;
  f.PublisherName = "Mirelda";
  f.PublisherUrl = "https://mirelda.example";
  f.ProductName = "Demo";
  f.ProductUrl = "https://demo.example";
  f.ProductVersion = "1.2";
  f.ReleaseDate = DayNumberFromDate(2000, 1, 1);
  f.InfoLine = "Info";
  f.IconFile = "demo.ico";
  f.ReadmeFile = "readme.txt";
  f.LicenseFile = "";
  f.LibraryFile = "support.dll";
  f.AppFolder = "%PROGRAMFILES%\\Demo";
  f.AppCommonFolder = "";
  f.AppMenuFolder = "%PROGRAMSMENU%\\Demo";
  f.BackgroundFile = "back.bmp";
  f.TopText = "Top";
  f.BottomText = "Bottom";
  return f;
}

TEST(HeaderFields, RoundTripWithAndWithoutBackground) {
  for (bool background : {false, true}) {
    HeaderFields f = SampleFields();
    std::string script = EncodeHeaderScript(f, background);
    HeaderFields back = ParseHeaderScript(script, background);
    EXPECT_EQ(back.ProductName, "Demo");
    EXPECT_EQ(back.ReleaseDate, f.ReleaseDate);
    EXPECT_EQ(back.AppMenuFolder, f.AppMenuFolder);
    EXPECT_EQ(back.BackgroundFile, background ? "back.bmp" : "");
    EXPECT_EQ(back.BottomText, background ? "Bottom" : "");
    // 14 or 17 form feeds and one trailer byte.
    EXPECT_EQ(std::count(script.begin(), script.end(), '\x0C'), background ? 17 : 14);
  }
}

TEST(HeaderFields, CursorStandsOnTheFormFeed) {
  std::string script = "ab\x0C\x0C" "c\x0C";
  HeaderFieldReader r(script);
  EXPECT_EQ(r.ReadField(), "ab");
  EXPECT_EQ(r.HeaderPos(), 3u);
  EXPECT_EQ(r.ReadField(), "");
  EXPECT_EQ(r.HeaderPos(), 4u);
  EXPECT_EQ(r.ReadField(), "c");
  EXPECT_THROW(r.ReadField(), EPackageDamaged);
}

TEST(HeaderFields, ReaderStopsAtTheEndOfTheText) {
  const std::string script = "a\fbb\f\fc";
  HeaderFieldReader reader(script);
  EXPECT_EQ(reader.HeaderPos(), 0u);
  struct Step {
    const char* field;
    size_t header_pos;  // counted from 1: the form feed of the field just read
  };
  const Step steps[] = {{"a", 2}, {"bb", 5}, {"", 6}};
  for (const Step& step : steps) {
    EXPECT_EQ(reader.ReadField(), step.field);
    EXPECT_EQ(reader.HeaderPos(), step.header_pos) << step.field;
  }
  EXPECT_THROW(reader.ReadField(), EPackageDamaged) << "the last field has no form feed";
  EXPECT_EQ(reader.HeaderPos(), 6u);
}

TEST(HeaderFields, MissingFormFeedAndBadDateAreRefused) {
  std::string script = EncodeHeaderScript(SampleFields(), false);
  // Cut inside field 12: the reader must not run past the text.
  std::string cut = script.substr(0, script.find("%PROGRAMFILES%") + 3);
  EXPECT_THROW(ParseHeaderScript(cut, false), EPackageDamaged);
  // Without the background fields the script is too short for a background package.
  EXPECT_THROW(ParseHeaderScript(script, true), EPackageDamaged);

  HeaderFields f = SampleFields();
  std::string bad = EncodeHeaderScript(f, false);
  bad.replace(bad.find(std::to_string(f.ReleaseDate)), std::to_string(f.ReleaseDate).size(), "12x");
  EXPECT_THROW(ParseHeaderScript(bad, false), EConvertError);
}

TEST(HeaderFields, DecimalIntegers) {
  EXPECT_EQ(ParseDecimalInteger("36526"), 36526);
  EXPECT_EQ(ParseDecimalInteger("-5"), -5);
  for (const char* bad : {"", "-", "1.5", " 1", "99999999999", "0x10"})
    EXPECT_THROW(ParseDecimalInteger(bad), EConvertError) << bad;
}

TEST(HeaderFields, DerivedTexts) {
  HeaderFields f = SampleFields();
  EXPECT_EQ(ProductTitle(f), "Mirelda Demo 1.2");
  EXPECT_EQ(PublisherText(f), "Mirelda (https://mirelda.example)");
  f.PublisherUrl.clear();
  f.ProductVersion.clear();
  EXPECT_EQ(PublisherText(f), "Mirelda");
  EXPECT_EQ(ProductTitle(f), "Mirelda Demo");
  f.PublisherName.clear();
  EXPECT_EQ(ProductTitle(f), "Demo");
}

TEST(HeaderFields, HeaderFilesInExtractionOrder) {
  HeaderFields f = SampleFields();
  EXPECT_EQ(HeaderFileNames(f, true),
            (std::vector<std::string>{"demo.ico", "readme.txt", "support.dll", "back.bmp"}));
  EXPECT_EQ(HeaderFileNames(f, false),
            (std::vector<std::string>{"demo.ico", "readme.txt", "support.dll"}));
  f.LicenseFile = "license.rtf";
  EXPECT_EQ(HeaderFileNames(f, true),
            (std::vector<std::string>{"demo.ico", "readme.txt", "license.rtf", "support.dll", "back.bmp"}));
  EXPECT_EQ(HeaderFileNames(HeaderFields{}, true), std::vector<std::string>{});
}

TEST(HeaderFields, ExtractedCopiesInDataFileOrder) {
  HeaderFileCopies copies;
  copies[kIconFile] = {"T\\demo.ico", "T\\demo.ico"};
  copies[kLicenseFile] = {"T\\license.rtf", "T\\license2.rtf"};  // the plain name was taken
  copies[kBackgroundFile] = {"T\\back.bmp", ""};                    // not written: copied from its name
  const ExtractedHeaderFiles list = ListExtractedFiles(copies);
  EXPECT_EQ(list.Names, (std::vector<std::string>{"T\\demo.ico", "T\\license.rtf", "T\\back.bmp"}));
  EXPECT_EQ(list.TempPaths, (std::vector<std::string>{"T\\demo.ico", "T\\license2.rtf", "T\\back.bmp"}));
}

TEST(HeaderFields, DayNumbers) {
  EXPECT_EQ(DayNumberFromDate(1899, 12, 30), 0);
  EXPECT_EQ(DayNumberFromDate(1899, 12, 31), 1);
  EXPECT_EQ(DayNumberFromDate(2000, 1, 1), 36526);
  EXPECT_EQ(DayNumberFromDate(1900, 3, 1), 61);
  for (int32_t day : {0, 1, 60, 61, 36526, 45000, -10}) {
    CalendarDate d = DateFromDayNumber(day);
    EXPECT_EQ(DayNumberFromDate(d.Year, d.Month, d.Day), day);
  }
  CalendarDate d = DateFromDayNumber(36526);
  EXPECT_EQ(d.Year, 2000);
  EXPECT_EQ(d.Month, 1);
  EXPECT_EQ(d.Day, 1);
}

}  // namespace
}  // namespace vantrell
