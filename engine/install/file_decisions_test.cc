#include "engine/install/file_decisions.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "core/files/file_decision.h"
#include "core/package/messages.h"
#include "core/package/package.h"
#include "core/package/package_writer.h"
#include "core/util/exceptions.h"
#include "engine/files/file_placement.h"
#include "engine/files/refused_moves_test_support.h"
#include "engine/files/restart_files.h"
#include "engine/files/win32_test_support.h"
#include "engine/package/volume_host_win32.h"
#include "engine/script/sample_library_test_support.h"

namespace vantrell {
namespace {

using testing::BesideThisProgram;
using testing::HeldOpen;
using testing::PlacementMessages;
using testing::PendingRenames;
using testing::RefusedDelayedMoves;
using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;
using testing::Win32WriteFile;

struct Moment {
  int year, month, day, hour, minute, second;
  uint32_t Dos() const {
    return static_cast<uint32_t>(((year - 1980) << 25) | (month << 21) | (day << 16) |
                                 (hour << 11) | (minute << 5) | (second / 2));
  }
};

constexpr Moment kOld{1998, 3, 4, 5, 6, 8};
constexpr Moment kStored{2003, 5, 17, 14, 30, 20};
constexpr Moment kLater{2011, 11, 30, 23, 58, 58};

// The version of the test library's resource, 1.2.3.4.
constexpr TDataFileVersion kLibraryVersion{0x00030004, 0x00010002};

FILETIME WriteTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
  return data.ftLastWriteTime;
}

void SetWriteTime(const std::string& path, const Moment& moment) {
  SYSTEMTIME local = {};
  local.wYear = static_cast<WORD>(moment.year);
  local.wMonth = static_cast<WORD>(moment.month);
  local.wDay = static_cast<WORD>(moment.day);
  local.wHour = static_cast<WORD>(moment.hour);
  local.wMinute = static_cast<WORD>(moment.minute);
  local.wSecond = static_cast<WORD>(moment.second);
  FILETIME local_time, universal;
  ASSERT_TRUE(SystemTimeToFileTime(&local, &local_time));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local_time, &universal));
  HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  SetFileTime(file, nullptr, nullptr, &universal);
  CloseHandle(file);
}

// Whether the file's last-write time, read as local calendar time, is `moment`.
::testing::AssertionResult HasWriteTime(const std::string& path, const Moment& moment) {
  FILETIME universal = WriteTime(path), local;
  SYSTEMTIME t = {};
  FileTimeToLocalFileTime(&universal, &local);
  FileTimeToSystemTime(&local, &t);
  if (t.wYear == moment.year && t.wMonth == moment.month && t.wDay == moment.day &&
      t.wHour == moment.hour && t.wMinute == moment.minute && t.wSecond == moment.second) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << path << " has " << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":"
         << t.wMinute << ":" << t.wSecond;
}

bool SameTime(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Data files added one by one (package entries or copies of header files), then the package
// written once and opened for the first installation step.
class FileDecisionsTest : public ::testing::Test {
 protected:
  uint16_t AddEntry(const std::string& content, const Moment& date = kStored,
                    TDataFileVersion version = {}, bool damaged = false) {
    std::string stream = CompressZlib(content);
    if (damaged) stream[stream.size() / 2] ^= 0x55;
    entries_.push_back(EncodeEntry(stream));
    return Add(static_cast<int32_t>(entries_.size() - 1), content, date, version, "");
  }

  uint16_t AddHeaderCopy(const std::string& temp_path, const std::string& content,
                         const Moment& date = kStored) {
    return Add(kNoEntry, content, date, {}, temp_path);
  }

  FileOutcome Install(const TCopyData& record) {
    if (!package_ || written_entries_ != entries_.size()) WritePackage();
    FileSource source;
    source.PackageFile = package_.get();
    source.Messages = &messages_;
    source.PublisherText = "Mirelda";
    source.WininitPath = wininit_;
    source.DataFiles = &files_;
    source.ExtractedTempPaths = &temp_paths_;
    return InstallFile(record, source, [&](int64_t size) { advanced_.push_back(size); });
  }

  TCopyData Record(const std::string& name, uint16_t data_file, uint8_t mode = 0,
                   bool self_register = false) {
    TCopyData record;
    record.Destination = scratch_.Path(name);
    record.DataFile = data_file;
    record.ReplaceMode = mode;
    record.SelfRegister = self_register;
    return record;
  }

  // The test library with its version resource at `path`, last written at `moment`.
  void PutLibrary(const std::string& path, const Moment& moment) {
    ASSERT_TRUE(CopyFileA(BesideThisProgram("register_sample.dll").c_str(), path.c_str(), FALSE));
    SetWriteTime(path, moment);
  }

  Win32ScratchFolder scratch_;
  TDataFiles files_;
  std::vector<std::string> temp_paths_;
  std::vector<int64_t> advanced_;
  std::string wininit_ = scratch_.Path("WININIT.INI");
  const MessageTable messages_ = PlacementMessages();

 private:
  uint16_t Add(int32_t entry, const std::string& content, const Moment& date,
               TDataFileVersion version, const std::string& temp_path) {
    files_.DataFilePositions.push_back(entry);
    entry_of_file_.push_back(entry);
    files_.DataFileDates.push_back(date.Dos());
    files_.DataFileVersions.push_back(version);
    files_.DataFileSizes.push_back(static_cast<uint32_t>(content.size()));
    files_.DataFileCrcs.push_back(CrcUpdate(content.data(), content.size(), 0));
    files_.InstalledPaths.emplace_back();
    temp_paths_.push_back(temp_path);
    return static_cast<uint16_t>(files_.Count() - 1);
  }

  // Every entry so far, in a package of its own: data files added later need a new one.
  void WritePackage() {
    const std::string path = package_folder_.Path("setup" + std::to_string(entries_.size()) + ".pkg");
    VolumeWriter writer(path, 0);
    writer.Write(EncodePackageHead(0));
    std::vector<uint32_t> positions;
    for (const std::string& entry : entries_) {
      positions.push_back(writer.Position());
      writer.Write(entry);
    }
    writer.Finish();
    for (size_t i = 0; i < files_.Count(); ++i) {
      const int32_t entry = entry_of_file_[i];
      files_.DataFilePositions[i] = entry == kNoEntry ? kNoEntry : static_cast<int32_t>(positions[entry]);
    }
    package_ = std::make_unique<Package>(host_);
    package_->Open(path);
    written_entries_ = entries_.size();
  }

  Win32ScratchFolder package_folder_;
  std::vector<std::string> entries_;
  std::vector<int32_t> entry_of_file_;
  size_t written_entries_ = 0;
  Win32VolumeHost host_{nullptr};
  std::unique_ptr<Package> package_;
};

TEST_F(FileDecisionsTest, MissingFileIsPlacedWithItsDateAndContent) {
  const std::string content(100000, 'v');
  const uint16_t file = AddEntry(content, kStored);
  for (uint8_t mode = 0; mode < 4; ++mode) {
    SCOPED_TRACE(int(mode));
    advanced_.clear();
    const TCopyData record = Record("App " + std::to_string(mode) + "\\Sub\\tool.dll", file, mode, true);
    const FileOutcome outcome = Install(record);
    EXPECT_EQ(Win32ReadFile(record.Destination), content);
    EXPECT_TRUE(HasWriteTime(record.Destination, kStored));
    EXPECT_FALSE(outcome.RestartNeeded);
    EXPECT_TRUE(outcome.SelfRegister);
    EXPECT_TRUE(outcome.Written);
    EXPECT_FALSE(outcome.ExistedBefore);
    EXPECT_EQ(advanced_, (std::vector<int64_t>{65536, 100000 - 65536}));
  }
}

TEST_F(FileDecisionsTest, ModeZeroKeepsIdenticalContentOnlyAndLeavesItAlone) {
  const std::string content = "the same bytes";
  const uint16_t file = AddEntry(content, kStored);
  const TCopyData record = Record("same.txt", file, 0, true);
  ASSERT_TRUE(Win32WriteFile(record.Destination, content));
  SetWriteTime(record.Destination, kLater);
  const FILETIME before = WriteTime(record.Destination);

  const FileOutcome kept = Install(record);
  EXPECT_TRUE(SameTime(WriteTime(record.Destination), before)) << "not re-stamped";
  EXPECT_FALSE(kept.SelfRegister) << "a file that stays is not registered again";
  EXPECT_FALSE(kept.RestartNeeded);
  EXPECT_FALSE(kept.Written) << "a file that stays was never written by this installation";
  EXPECT_TRUE(kept.ExistedBefore);
  EXPECT_EQ(advanced_, std::vector<int64_t>{int64_t(content.size())});

  // Same size, other bytes: the CRC tells them apart, and mode 0 replaces a newer file.
  ASSERT_TRUE(Win32WriteFile(record.Destination, "the SAME bytes"));
  SetWriteTime(record.Destination, kLater);
  const FileOutcome replaced = Install(record);
  EXPECT_TRUE(replaced.SelfRegister);
  EXPECT_TRUE(replaced.Written);
  EXPECT_TRUE(replaced.ExistedBefore);
  EXPECT_EQ(Win32ReadFile(record.Destination), content);
  EXPECT_TRUE(HasWriteTime(record.Destination, kStored));
}

TEST_F(FileDecisionsTest, ModeOneComparesVersionsThenDates) {
  const std::string content = "packaged library";
  struct Case {
    const char* name;
    bool existing_has_version;  // the test library, else a text file
    Moment existing_date;
    TDataFileVersion packaged_version;
    Moment packaged_date;
    bool replaced;
  };
  const Case cases[] = {
      {"same version, older date", true, kOld, kLibraryVersion, kLater, false},
      {"older build, newer date", true, kLater, {0x00030005, 0x00010002}, kOld, true},
      {"older minor, newer date", true, kLater, {0x00000000, 0x00010003}, kOld, true},
      {"newer build, older date", true, kOld, {0x00030003, 0x00010002}, kLater, false},
      {"packaged without version, older date", true, kOld, {}, kStored, true},
      {"packaged without version, newer date", true, kLater, {}, kStored, false},
      {"existing without version, older date", false, kOld, kLibraryVersion, kStored, true},
      {"existing without version, newer date", false, kLater, kLibraryVersion, kStored, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint16_t file = AddEntry(content, c.packaged_date, c.packaged_version);
    const TCopyData record = Record(std::string(c.name) + ".dll", file, 1);
    if (c.existing_has_version) {
      PutLibrary(record.Destination, c.existing_date);
    } else {
      ASSERT_TRUE(Win32WriteFile(record.Destination, "no version here"));
      SetWriteTime(record.Destination, c.existing_date);
    }
    EXPECT_EQ(IsOlderThanPackaged(record.Destination, files_, file), c.replaced);
    const std::string before = Win32ReadFile(record.Destination);
    Install(record);
    EXPECT_EQ(Win32ReadFile(record.Destination), c.replaced ? content : before);
    EXPECT_TRUE(HasWriteTime(record.Destination, c.replaced ? c.packaged_date : c.existing_date));
  }
}

TEST_F(FileDecisionsTest, ModeOneKeepsAnOlderFileWithTheSameContent) {
  const std::string content = "unchanged";
  const uint16_t file = AddEntry(content, kLater);
  const TCopyData record = Record("same.txt", file, 1);
  ASSERT_TRUE(Win32WriteFile(record.Destination, content));
  SetWriteTime(record.Destination, kOld);
  Install(record);
  EXPECT_TRUE(HasWriteTime(record.Destination, kOld));
  EXPECT_EQ(advanced_, std::vector<int64_t>{int64_t(content.size())});
}

TEST_F(FileDecisionsTest, ModesTwoAndThreeKeepAnyExistingFile) {
  const uint16_t file = AddEntry("new", kLater);
  for (uint8_t mode : {uint8_t{2}, uint8_t{3}}) {
    const TCopyData record = Record("kept" + std::to_string(mode) + ".ini", file, mode);
    ASSERT_TRUE(Win32WriteFile(record.Destination, "the user's settings"));
    SetWriteTime(record.Destination, kOld);
    const FileOutcome outcome = Install(record);
    EXPECT_FALSE(outcome.Written);
    EXPECT_TRUE(outcome.ExistedBefore);
    EXPECT_EQ(Win32ReadFile(record.Destination), "the user's settings") << int(mode);
    EXPECT_TRUE(HasWriteTime(record.Destination, kOld));
  }
  EXPECT_EQ(advanced_, (std::vector<int64_t>{3, 3}));
}

TEST_F(FileDecisionsTest, DestinationInUseGetsAReplacementAtTheNextStart) {
  const std::string content(70000, 'n');
  const uint16_t file = AddEntry(content, kStored);
  const TCopyData record = Record("Shared Folder\\library in use.dll", file, 0, true);
  CreateDirectoryA(scratch_.Path("Shared Folder").c_str(), nullptr);
  ASSERT_TRUE(Win32WriteFile(record.Destination, "old"));

  PendingRenames renames;
  FileOutcome outcome;
  {
    HeldOpen held(record.Destination);
    ASSERT_TRUE(held.is_open());
    outcome = Install(record);
  }
  EXPECT_TRUE(outcome.RestartNeeded);
  EXPECT_FALSE(outcome.SelfRegister);
  EXPECT_TRUE(outcome.Written) << "complete, waiting for the next start";
  EXPECT_TRUE(outcome.ExistedBefore);
  EXPECT_EQ(Win32ReadFile(record.Destination), "old");

  const std::vector<std::string> names = scratch_.List(scratch_.Path("Shared Folder\\"));
  ASSERT_EQ(names.size(), 2u);
  const std::string replacement =
      scratch_.Path("Shared Folder\\") + (names[0] == "library in use.dll" ? names[1] : names[0]);
  EXPECT_EQ(Win32ReadFile(replacement), content);
  EXPECT_TRUE(HasWriteTime(replacement, kStored));
  EXPECT_EQ(renames.Added(), (std::vector<std::string>{"\\??\\" + ShortPathName(replacement),
                                                       "!\\??\\" + ShortPathName(record.Destination)}));
  EXPECT_EQ(advanced_, (std::vector<int64_t>{65536, 70000 - 65536}));
}

TEST_F(FileDecisionsTest, ReplacementThatCannotBeWrittenLeavesNothingBehind) {
  std::string content(150000, '\0');
  unsigned state = 12345;
  for (char& c : content) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
  const uint16_t file = AddEntry(content, kStored, {}, true);
  const TCopyData record = Record("library.dll", file);
  ASSERT_TRUE(Win32WriteFile(record.Destination, "old"));
  PendingRenames renames;
  {
    HeldOpen held(record.Destination);
    ASSERT_TRUE(held.is_open());
    EXPECT_THROW(Install(record), Exception);
  }
  EXPECT_TRUE(renames.Added().empty());
  EXPECT_EQ(scratch_.List(), std::vector<std::string>{"library.dll"});
  EXPECT_EQ(Win32ReadFile(record.Destination), "old");
}

TEST_F(FileDecisionsTest, FileThatCannotBePlacedLeavesThePreviousOneIntact) {
  Win32ScratchFolder temp;
  std::string content(150000, '\0');
  unsigned state = 54321;
  for (char& c : content) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
  ASSERT_TRUE(Win32WriteFile(temp.Path("readme.txt"), "a copy that is not what the script states"));
  struct Case {
    const char* name;
    uint16_t file;
    const char* message_head;
  };
  const Case cases[] = {
      {"damaged entry", AddEntry(content, kStored, {}, true), "Cannot read UnPentaro.exe from the package of Mirelda."},
      {"header copy not as stated", AddHeaderCopy(temp.Path("readme.txt"), "readme"),
       "Cannot read UnPentaro.exe from the package of Mirelda."},
      {"header copy gone", AddHeaderCopy(temp.Path("gone.txt"), "readme"), "Cannot write "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t mode : {uint8_t{0}, uint8_t{1}}) {
      const TCopyData record = Record("Windows\\UnPentaro.exe", c.file, mode);
      ForceFolders(scratch_.Path("Windows"), messages_);
      ASSERT_TRUE(Win32WriteFile(record.Destination, "the uninstaller every product names"));
      SetWriteTime(record.Destination, kOld);
      PendingRenames renames;
      try {
        Install(record);
        ADD_FAILURE() << "no error";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message().rfind(c.message_head, 0), 0u) << e.Message();
      }
      EXPECT_EQ(Win32ReadFile(record.Destination), "the uninstaller every product names");
      EXPECT_TRUE(HasWriteTime(record.Destination, kOld));
      EXPECT_EQ(scratch_.List(scratch_.Path("Windows\\")), std::vector<std::string>{"UnPentaro.exe"});
      EXPECT_TRUE(renames.Added().empty());
    }
  }
}

TEST_F(FileDecisionsTest, DestinationThatIsAFolderIsAnErrorInEveryMode) {
  const uint16_t file = AddEntry("data");
  for (uint8_t mode = 0; mode < 4; ++mode) {
    const TCopyData record = Record("folder.dll", file, mode);
    CreateDirectoryA(record.Destination.c_str(), nullptr);
    PendingRenames renames;
    try {
      Install(record);
      ADD_FAILURE() << "mode " << int(mode) << ": no error";
    } catch (const EInOutError& e) {
      EXPECT_EQ(e.Message(),
                "Cannot write " + record.Destination + ".\r\rSetup cannot go on with this file.");
    }
    EXPECT_TRUE(renames.Added().empty());
    EXPECT_TRUE(scratch_.List(record.Destination + "\\").empty());
  }
  EXPECT_TRUE(advanced_.empty());
}

TEST_F(FileDecisionsTest, HeaderFileIsCopiedFromItsTemporaryCopy) {
  Win32ScratchFolder temp;
  const std::string content(5000, 'h');
  ASSERT_TRUE(Win32WriteFile(temp.Path("readme.txt"), content));
  SetWriteTime(temp.Path("readme.txt"), kLater);
  const uint16_t file = AddHeaderCopy(temp.Path("readme.txt"), content, kStored);

  const TCopyData placed = Record("Docs\\readme.txt", file, 0, true);
  const FileOutcome outcome = Install(placed);
  EXPECT_EQ(Win32ReadFile(placed.Destination), content);
  EXPECT_TRUE(HasWriteTime(placed.Destination, kStored));
  EXPECT_TRUE(outcome.SelfRegister);
  EXPECT_FALSE(outcome.RestartNeeded);
  EXPECT_EQ(advanced_, std::vector<int64_t>{5000});

  advanced_.clear();
  const TCopyData in_use = Record("Docs\\open.txt", file, 0, true);
  ASSERT_TRUE(Win32WriteFile(in_use.Destination, "old"));
  PendingRenames renames;
  FileOutcome replaced;
  {
    HeldOpen held(in_use.Destination);
    replaced = Install(in_use);
  }
  EXPECT_TRUE(replaced.RestartNeeded);
  EXPECT_FALSE(replaced.SelfRegister);
  EXPECT_EQ(Win32ReadFile(in_use.Destination), "old");
  const std::vector<std::string> added = renames.Added();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[1], "!\\??\\" + ShortPathName(in_use.Destination));
  const std::string replacement = added[0].substr(4);
  EXPECT_EQ(Win32ReadFile(replacement), content);
  EXPECT_TRUE(HasWriteTime(replacement, kStored));
  EXPECT_EQ(advanced_, std::vector<int64_t>{5000});
}

TEST_F(FileDecisionsTest, HeaderCopyInUseThatCannotBeReplacedAtTheNextStartIsAnError) {
  Win32ScratchFolder temp;
  ASSERT_TRUE(Win32WriteFile(temp.Path("readme.txt"), "new"));
  const uint16_t file = AddHeaderCopy(temp.Path("readme.txt"), "new");
  const TCopyData record = Record("readme.txt", file);
  ASSERT_TRUE(Win32WriteFile(record.Destination, "old"));
  wininit_.clear();  // a system that has no WININIT.INI either
  PendingRenames renames;
  {
    HeldOpen held(record.Destination);
    RefusedDelayedMoves refusing;
    ASSERT_TRUE(refusing.Refuses());
    try {
      Install(record);
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      const std::string head = "Cannot write " + record.Destination + ".  (Windows cannot replace ";
      EXPECT_EQ(e.Message().substr(0, head.size()), head) << e.Message();
    }
  }
  EXPECT_TRUE(renames.Added().empty());
  EXPECT_EQ(scratch_.List(), std::vector<std::string>{"readme.txt"});
  EXPECT_TRUE(advanced_.empty());
}

TEST_F(FileDecisionsTest, HeaderCopyThatCannotBeCopiedIsAnError) {
  const uint16_t file = AddHeaderCopy(scratch_.Path("gone.txt"), "content");
  const TCopyData record = Record("Docs\\readme.txt", file);
  PendingRenames renames;
  try {
    Install(record);
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    const std::string head = "Cannot write " + record.Destination + ".  (";
    EXPECT_EQ(e.Message().substr(0, head.size()), head) << e.Message();
  }
  EXPECT_TRUE(renames.Added().empty());
  EXPECT_TRUE(scratch_.List(scratch_.Path("Docs\\")).empty()) << "no replacement file stays";
  EXPECT_TRUE(advanced_.empty());
}

TEST(HasSameContentTest, SizeAndCrc) {
  Win32ScratchFolder scratch;
  std::string block(32768, '\0');
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
  const std::string longer = block + block + "end";
  const auto crc = [](const std::string& s) { return CrcUpdate(s.data(), s.size(), 0); };
  struct Case {
    const char* name;
    std::string content;
    uint32_t size;
    uint32_t crc;
    bool same;
  };
  const Case cases[] = {
      {"one block exactly", block, 32768, crc(block), true},
      {"several blocks", longer, uint32_t(longer.size()), crc(longer), true},
      {"empty", "", 0, 0, true},
      {"other size", block, 32767, crc(block), false},
      {"other bytes", block, 32768, crc(block) ^ 1, false},
  };
  for (const Case& c : cases) {
    const std::string path = scratch.Path("file.bin");
    ASSERT_TRUE(Win32WriteFile(path, c.content));
    EXPECT_EQ(HasSameContent(path, c.size, c.crc), c.same) << c.name;
  }
  EXPECT_FALSE(HasSameContent(scratch.Path("missing.bin"), 0, 0));
  EXPECT_FALSE(HasSameContent(scratch.Path(), 0, 0)) << "a folder";
  {
    HeldOpen held(scratch.Path("file.bin"));
    EXPECT_FALSE(HasSameContent(scratch.Path("file.bin"), 32768, crc(block))) << "cannot be read";
  }
}

// Values of the shared-library key named by paths of a scratch folder, removed afterwards.
class SharedDllCountsTest : public ::testing::Test {
 protected:
  ~SharedDllCountsTest() override {
    const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kKey, KEY_SET_VALUE);
    if (!key) return;
    for (const std::string& name : names_) RegDeleteValueA(key.get(), name.c_str());
  }

  TCopyData Record(const std::string& name, bool shared) {
    TCopyData record;
    record.Destination = scratch_.Path(name);
    record.Shared = shared;
    names_.push_back(record.Destination);
    return record;
  }

  // The stored count, or -1 when there is none.
  static int64_t Stored(const std::string& name) {
    const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kKey, KEY_QUERY_VALUE);
    if (!key) return -1;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG result = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type,
                                         reinterpret_cast<BYTE*>(&value), &size);
    if (result != ERROR_SUCCESS || type != REG_DWORD || size != 4) return -1;
    return value;
  }

  static void Store(const std::string& name, DWORD value) {
    const OwnedKey key = CreateRegistryKey(HKEY_LOCAL_MACHINE, kKey, KEY_SET_VALUE, 0);
    ASSERT_TRUE(key);
    RegSetValueExA(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
  }

  static constexpr const char* kKey = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
  Win32ScratchFolder scratch_;
  std::vector<std::string> names_;
};

TEST_F(SharedDllCountsTest, SharedFileCountsOneThenTwo) {
  for (int installation = 1; installation <= 2; ++installation) {
    SharedDllCounts counts;
    TCopyData record = Record("common.dll", true);
    counts.Count(record, false);
    EXPECT_TRUE(record.Shared);
    EXPECT_EQ(Stored(record.Destination), installation);
  }
}

TEST_F(SharedDllCountsTest, UnsharedFileIsCountedOnlyWhenSomeoneCountedItBefore) {
  SharedDllCounts counts;
  TCopyData own = Record("own.dll", false);
  counts.Count(own, false);
  EXPECT_FALSE(own.Shared);
  EXPECT_EQ(Stored(own.Destination), -1);

  TCopyData counted = Record("counted by another product.dll", false);
  Store(counted.Destination, 5);
  counts.Count(counted, false);
  EXPECT_TRUE(counted.Shared);
  EXPECT_EQ(Stored(counted.Destination), 6);
}

TEST_F(SharedDllCountsTest, FileThatWasThereBeforeUncountedHadAnOwner) {
  struct Case {
    const char* name;
    bool shared;
    bool existed_before;
    int64_t stored_before;  // -1: no count
    int64_t counted;        // -1: no count
  };
  const Case cases[] = {
      {"new shared file", true, false, -1, 1},
      {"shared file there before, uncounted", true, true, -1, 2},
      {"shared file there before, counted", true, true, 3, 4},
      {"unshared file there before, uncounted", false, true, -1, -1},
      {"unshared file there before, counted", false, true, 1, 2},
  };
  SharedDllCounts counts;
  for (const Case& c : cases) {
    TCopyData record = Record(std::string(c.name) + ".dll", c.shared);
    if (c.stored_before >= 0) Store(record.Destination, static_cast<DWORD>(c.stored_before));
    counts.Count(record, c.existed_before);
    EXPECT_EQ(Stored(record.Destination), c.counted) << c.name;
  }
}

TEST_F(SharedDllCountsTest, ClosedKeyWritesNothing) {
  SharedDllCounts counts;
  counts.Close();
  TCopyData record = Record("common.dll", true);
  counts.Count(record, false);
  EXPECT_EQ(Stored(record.Destination), -1);
}

// A copy of the test library, told how to answer and where to note its call.
class RegisterServerTest : public ::testing::Test {
 protected:
  RegisterServerTest() {
    SetEnvironmentVariableA("VANTRELL_REGISTER_RECORD", scratch_.Path("calls.txt").c_str());
  }
  ~RegisterServerTest() override {
    SetEnvironmentVariableA("VANTRELL_REGISTER_RECORD", nullptr);
    SetEnvironmentVariableA("VANTRELL_REGISTER_ANSWER", nullptr);
  }

  std::string Copy(const std::string& build, const std::string& name) {
    const std::string path = scratch_.Path(name);
    EXPECT_TRUE(CopyFileA(BesideThisProgram(build).c_str(), path.c_str(), FALSE));
    return path;
  }

  Win32ScratchFolder scratch_;
};

TEST_F(RegisterServerTest, AnswersOfTheRegistrationRoutine) {
  struct Case {
    const char* answer;
    bool registered;
  };
  const Case cases[] = {{"", true}, {"fail", false}, {"fault", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    DeleteFileA(scratch_.Path("calls.txt").c_str());
    SetEnvironmentVariableA("VANTRELL_REGISTER_ANSWER", c.answer);
    const std::string library = Copy("register_sample.dll", std::string("lib") + c.answer + ".dll");
    EXPECT_EQ(RegisterServer(library), c.registered);
    EXPECT_EQ(Win32ReadFile(scratch_.Path("calls.txt")), "register\r\n");
    EXPECT_TRUE(DeleteFileA(library.c_str())) << "the library is freed";
  }
}

TEST_F(RegisterServerTest, LibraryWithoutTheRoutineOrNoLibrary) {
  EXPECT_FALSE(RegisterServer(Copy("sample_support.dll", "support.dll")));
  EXPECT_FALSE(RegisterServer(scratch_.Path("missing.dll")));
  ASSERT_TRUE(Win32WriteFile(scratch_.Path("text.dll"), "not a library"));
  EXPECT_FALSE(RegisterServer(scratch_.Path("text.dll")));
}

}  // namespace
}  // namespace vantrell
