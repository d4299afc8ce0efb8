#pragma once
// The header script: the second header block, fields separated by form feeds, read in a fixed
// order (identity, folders, and the background fields when the background is enabled).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vantrell {

inline constexpr char kFieldSeparator = '\x0C';

// Reads one field after another. HeaderPos stands on the form feed of the last field read.
class HeaderFieldReader {
 public:
  explicit HeaderFieldReader(const std::string& script) : script_(script) {}
  // The next field. Throws EPackageDamaged when the text ends before the field's form feed.
  std::string ReadField();
  // Counted from 1 like the engine's cursor; 0 before the first field.
  size_t HeaderPos() const { return header_pos_; }
  int FieldsRead() const { return fields_read_; }

 private:
  const std::string& script_;
  size_t header_pos_ = 0;
  int fields_read_ = 0;
};

struct HeaderFields {
  std::string PublisherName;
  std::string PublisherUrl;
  std::string ProductName;
  std::string ProductUrl;
  std::string ProductVersion;
  int32_t ReleaseDate = 0;  // days since 30 December 1899
  std::string InfoLine;
  std::string IconFile;
  std::string ReadmeFile;
  std::string LicenseFile;
  std::string LibraryFile;
  std::string AppFolder;
  std::string AppCommonFolder;
  std::string AppMenuFolder;
  // Only when the background is enabled.
  std::string BackgroundFile;
  std::string TopText;
  std::string BottomText;
};

// All fields in the engine's order: 14, or 17 with the background. Throws EPackageDamaged for a
// field without its form feed and EConvertError for a release date that is not a decimal integer.
HeaderFields ParseHeaderScript(const std::string& script, bool background_enabled);
// The same from `reader`'s position on; the reader then stands on the last field's form feed.
HeaderFields ReadHeaderFields(HeaderFieldReader& reader, bool background_enabled);

// Decimal integer as the engine converts field 6; throws EConvertError otherwise.
int32_t ParseDecimalInteger(const std::string& text);

// PublisherName, and " (" address ")" when the address is set.
std::string PublisherText(const HeaderFields& fields);
// [PublisherName " "] ProductName [" " ProductVersion].
std::string ProductTitle(const HeaderFields& fields);

// The header files in the order their blocks follow in the package, which is also the order in
// which the present ones are numbered as data files 0..h-1.
enum HeaderFile : size_t { kIconFile, kReadmeFile, kLicenseFile, kLibraryFile, kBackgroundFile, kHeaderFileCount };
// The field that names `file`.
const std::string& HeaderFileField(const HeaderFields& fields, HeaderFile file);
std::string& HeaderFileField(HeaderFields& fields, HeaderFile file);
// Whether `file` belongs to a package with or without the background: the picture only with it.
constexpr bool IsHeaderFileUsed(HeaderFile file, bool background_enabled) {
  return background_enabled || file != kBackgroundFile;
}

// The names of the present header files, in that order (the picture only with the background).
std::vector<std::string> HeaderFileNames(const HeaderFields& fields, bool background_enabled);

// A header file's copy in the temporary folder. TempName is the folder plus the name as stored;
// TempPath the file really written (a numbered name when that one was taken). Both empty: the
// package has no such file, or it was not extracted.
struct HeaderFileCopy {
  std::string TempName;
  std::string TempPath;
};
using HeaderFileCopies = std::array<HeaderFileCopy, kHeaderFileCount>;

// The present copies in data-file order: their stored names and the files to copy from.
struct ExtractedHeaderFiles {
  std::vector<std::string> Names;
  std::vector<std::string> TempPaths;
};
ExtractedHeaderFiles ListExtractedFiles(const HeaderFileCopies& copies);

// Calendar date of a day number and back (proleptic Gregorian, day 0 = 30 December 1899).
struct CalendarDate {
  int Year;
  int Month;
  int Day;
};
CalendarDate DateFromDayNumber(int32_t day_number);
int32_t DayNumberFromDate(int year, int month, int day);

}  // namespace vantrell

namespace vantrell {
// The header script of `fields`: each field followed by a form feed, then one trailer byte.
// Throws Exception when a field holds a form feed.
std::string EncodeHeaderScript(const HeaderFields& fields, bool background_enabled);
}  // namespace vantrell
