#include "engine/files/file_placement.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/package/messages.h"
#include "core/package/package.h"
#include "core/package/package_writer.h"
#include "core/util/exceptions.h"
#include "engine/files/refused_moves_test_support.h"
#include "engine/files/restart_files.h"
#include "engine/files/win32_test_support.h"
#include "engine/package/volume_host_win32.h"

namespace vantrell {
namespace {

using testing::HeldOpen;
using testing::PlacementMessages;
using testing::PendingRenames;
using testing::RefusedDelayedMoves;
using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;
using testing::Win32WriteFile;

// Text-like bytes that compress somewhat but not to nothing.
std::string Sample(size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes[i] = (state >> 16) % 4 == 0 ? static_cast<char>(state >> 8) : "vantrell "[i % 9];
  }
  return bytes;
}

// A package of entries (or blocks) after the head, split into volumes of `volume_size` bytes.
struct TestPackage {
  std::string path;
  std::vector<uint32_t> positions;  // global position of each entry
};

TestPackage WriteEntries(const std::string& path, const std::vector<std::string>& encoded,
                         int32_t volume_size = 0) {
  TestPackage package{path, {}};
  VolumeWriter writer(path, volume_size);
  writer.Write(EncodePackageHead(volume_size));
  for (const std::string& bytes : encoded) {
    writer.PadTo(EntryStart(writer.Position(), volume_size));
    package.positions.push_back(writer.Position());
    writer.Write(bytes);
  }
  writer.Finish();
  return package;
}

class FilePlacementTest : public ::testing::Test {
 protected:
  void Open(const TestPackage& written) { package_.Open(written.path); }

  Win32ScratchFolder scratch_;
  Win32VolumeHost host_{nullptr};
  Package package_{host_};
  const MessageTable messages_ = PlacementMessages();
  const std::string publisher_ = "Mirelda (https://mirelda.example)";
};

// ForceFolders

TEST_F(FilePlacementTest, ForceFoldersCreatesOnlyTheMissingFolders) {
  for (const char* tail : {"A\\B\\", "A\\B"}) {
    SCOPED_TRACE(tail);
    Win32ScratchFolder scratch;
    ASSERT_TRUE(CreateDirectoryA(scratch.Path("A").c_str(), nullptr));
    ASSERT_TRUE(Win32WriteFile(scratch.Path("A\\kept.txt"), "kept"));
    ForceFolders(scratch.Path(tail), messages_);
    EXPECT_EQ(scratch.List(scratch.Path("A\\")).size(), 2u);
    EXPECT_EQ(GetFileAttributesA(scratch.Path("A\\B").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(Win32ReadFile(scratch.Path("A\\kept.txt")), "kept");
  }
}

TEST_F(FilePlacementTest, ForceFoldersMakesADeepPathAndAcceptsAnExistingOne) {
  const std::string deep = scratch_.Path("one\\two words\\three\\four");
  ForceFolders(deep, messages_);
  EXPECT_NE(GetFileAttributesA(deep.c_str()), INVALID_FILE_ATTRIBUTES);
  ForceFolders(deep + "\\", messages_);
  ForceFolders(scratch_.Path(), messages_);
}

TEST_F(FilePlacementTest, ForceFoldersFailures) {
  ASSERT_TRUE(Win32WriteFile(scratch_.Path("file"), "x"));
  struct Case {
    const char* name;
    std::string path;
  };
  const Case cases[] = {
      {"network path", "\\\\server\\share\\dir"},
      {"drive that does not exist", "Q:\\Folder\\Sub"},
      {"a file in the way", scratch_.Path("file\\sub")},
      {"a name no folder may have", scratch_.Path("bad|name\\sub")},
  };
  for (const Case& c : cases) {
    try {
      ForceFolders(c.path, messages_);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const EInOutError& e) {
      const std::string message = e.Message();
      const std::string head = "Cannot create the folder " + c.path + ".  (";
      const std::string tail = ")\r\rSetup cannot go on with this file.";
      EXPECT_EQ(message.substr(0, head.size()), head) << c.name;
      ASSERT_GT(message.size(), head.size() + tail.size()) << c.name << ": no reason";
      EXPECT_EQ(message.substr(message.size() - tail.size()), tail) << c.name;
    }
  }
  EXPECT_FALSE(Win32FileExists(scratch_.Path("bad|name")));
}

// ExtractEntry

TEST_F(FilePlacementTest, ExtractEntryWritesPiecesAcrossVolumes) {
  const std::string data = Sample(200000, 1);
  const std::string small = "small entry";
  const TestPackage written =
      WriteEntries(scratch_.Path("setup.pkg"),
                   {EncodeEntry(CompressZlib(small)), EncodeEntry(CompressZlib(data, 1))}, 30000);
  Open(written);

  package_.SeekPackage(written.positions[1]);
  const std::string destination = scratch_.Path("big.bin");
  std::string actual = destination;
  std::vector<int32_t> pieces;
  ExtractEntry(package_, destination, actual, messages_, publisher_, scratch_.Path("WININIT.INI"),
               [&](int32_t size) { pieces.push_back(size); });
  EXPECT_EQ(actual, destination);
  EXPECT_EQ(Win32ReadFile(destination), data);
  EXPECT_EQ(pieces, (std::vector<int32_t>{65536, 65536, 65536, 200000 - 3 * 65536}));

  package_.SeekPackage(written.positions[0]);
  ExtractEntry(package_, scratch_.Path("small.txt"), actual, messages_, publisher_, "");
  EXPECT_EQ(Win32ReadFile(scratch_.Path("small.txt")), small);
}

TEST_F(FilePlacementTest, ExtractEntryTruncatesAnExistingFileAndWritesAnEmptyEntry) {
  const TestPackage written = WriteEntries(
      scratch_.Path("setup.pkg"), {EncodeEntry(CompressZlib("new")), EncodeEntry(CompressZlib(""))});
  Open(written);
  const std::string destination = scratch_.Path("file.txt");
  ASSERT_TRUE(Win32WriteFile(destination, std::string(100000, 'o')));
  std::string actual = destination;
  package_.SeekPackage(written.positions[0]);
  ExtractEntry(package_, destination, actual, messages_, publisher_, "");
  EXPECT_EQ(Win32ReadFile(destination), "new");

  int calls = 0;
  package_.SeekPackage(written.positions[1]);
  ExtractEntry(package_, destination, actual, messages_, publisher_, "", [&](int32_t) { ++calls; });
  EXPECT_EQ(Win32ReadFile(destination), "");
  EXPECT_EQ(calls, 0);
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

bool IsKwoTempName(const std::string& name) {
  if (name.size() < 8) return false;
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower.substr(0, 3) != "kwo" || lower.substr(lower.size() - 4) != ".tmp") return false;
  const std::string digits = lower.substr(3, lower.size() - 7);
  return !digits.empty() && digits.find_first_not_of("0123456789abcdef") == std::string::npos;
}

TEST_F(FilePlacementTest, DestinationInUseGoesToATemporaryFileMovedAtRestart) {
  const std::string data = Sample(70000, 2);
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeEntry(CompressZlib(data))});
  Open(written);
  ForceFolders(scratch_.Path("Long Folder Name\\"), messages_);
  const std::string destination = scratch_.Path("Long Folder Name\\in use library.dll");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));

  PendingRenames renames;
  std::string actual = destination;
  {
    HeldOpen held(destination);
    ASSERT_TRUE(held.is_open());
    package_.SeekPackage(written.positions[0]);
    ExtractEntry(package_, destination, actual, messages_, publisher_, scratch_.Path("WININIT.INI"));
  }
  EXPECT_NE(actual, destination);
  const size_t slash = actual.rfind('\\');
  EXPECT_EQ(actual.substr(0, slash + 1), scratch_.Path("Long Folder Name\\"));
  EXPECT_TRUE(IsKwoTempName(actual.substr(slash + 1))) << actual;
  EXPECT_EQ(Win32ReadFile(actual), data);
  EXPECT_EQ(Win32ReadFile(destination), "old");

  const std::vector<std::string> added = renames.Added();
  ASSERT_EQ(added.size(), 2u);
  EXPECT_EQ(added[0], "\\??\\" + ShortPathName(actual));
  // "!" asks the system to replace the existing destination.
  EXPECT_EQ(added[1], "!\\??\\" + ShortPathName(destination));
  EXPECT_FALSE(Win32FileExists(scratch_.Path("WININIT.INI")));
}

TEST_F(FilePlacementTest, DamagedEntryForADestinationInUseLeavesNoReplacement) {
  std::string stream = CompressZlib(Sample(200000, 5));
  stream[stream.size() / 2] ^= 0x55;
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeEntry(stream)});
  Open(written);
  const std::string destination = scratch_.Path("in use.dll");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));

  PendingRenames renames;
  std::string actual = destination;
  {
    HeldOpen held(destination);
    ASSERT_TRUE(held.is_open());
    package_.SeekPackage(written.positions[0]);
    EXPECT_THROW(ExtractEntry(package_, destination, actual, messages_, publisher_,
                              scratch_.Path("WININIT.INI")),
                 Exception);
  }
  EXPECT_EQ(actual, destination);
  EXPECT_TRUE(renames.Added().empty()) << "a half-written file must not replace the old one";
  EXPECT_EQ(Sorted(scratch_.List()), (std::vector<std::string>{"in use.dll", "setup.pkg"}));
  EXPECT_EQ(Win32ReadFile(destination), "old");
}

TEST_F(FilePlacementTest, DestinationInUseThatCannotBeReplacedAtTheNextStartIsAnError) {
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeEntry(CompressZlib("new"))});
  Open(written);
  const std::string destination = scratch_.Path("in use.dll");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));
  PendingRenames renames;
  std::string actual = destination;
  {
    HeldOpen held(destination);
    RefusedDelayedMoves refusing;
    ASSERT_TRUE(refusing.Refuses());
    package_.SeekPackage(written.positions[0]);
    try {
      ExtractEntry(package_, destination, actual, messages_, publisher_, "");
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      const std::string head = "Cannot write " + destination + ".  (Windows cannot replace ";
      const std::string tail = ")\r\rSetup cannot go on with this file.";
      EXPECT_EQ(e.Message().substr(0, head.size()), head) << e.Message();
      ASSERT_GT(e.Message().size(), tail.size());
      EXPECT_EQ(e.Message().substr(e.Message().size() - tail.size()), tail);
    }
  }
  EXPECT_EQ(actual, destination);
  EXPECT_TRUE(renames.Added().empty());
  EXPECT_EQ(Sorted(scratch_.List()), (std::vector<std::string>{"in use.dll", "setup.pkg"}));
}

TEST_F(FilePlacementTest, DestinationThatIsAFolderIsAnError) {
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeEntry(CompressZlib("data"))});
  Open(written);
  const std::string destination = scratch_.Path("library.dll");
  ASSERT_TRUE(CreateDirectoryA(destination.c_str(), nullptr));
  ASSERT_TRUE(Win32WriteFile(destination + "\\inside.txt", "inside"));
  PendingRenames renames;
  package_.SeekPackage(written.positions[0]);
  std::string actual = destination;
  try {
    ExtractEntry(package_, destination, actual, messages_, publisher_, scratch_.Path("WININIT.INI"));
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Cannot write " + destination + ".\r\rSetup cannot go on with this file.");
  }
  EXPECT_EQ(actual, destination);
  EXPECT_TRUE(renames.Added().empty());
  EXPECT_EQ(Sorted(scratch_.List()), (std::vector<std::string>{"library.dll", "setup.pkg"}));
  EXPECT_EQ(Win32ReadFile(destination + "\\inside.txt"), "inside");
}

TEST_F(FilePlacementTest, DamagedEntryGivesMessage72) {
  std::string stream = CompressZlib(Sample(100000, 3));
  stream[stream.size() / 2] ^= 0x55;
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeEntry(stream)});
  Open(written);
  package_.SeekPackage(written.positions[0]);
  const std::string destination = scratch_.Path("damaged.dat");
  std::string actual = destination;
  try {
    ExtractEntry(package_, destination, actual, messages_, publisher_, "");
    FAIL() << "no error";
  } catch (const EInOutError&) {
    FAIL() << "a read error is not an input/output error of the destination";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(),
              "Cannot read damaged.dat from the package of Mirelda (https://mirelda.example).\r\r"
              "Setup cannot go on with this file.");
  }
  EXPECT_TRUE(Win32FileExists(destination)) << "the partly written file stays";
}

TEST_F(FilePlacementTest, WriteFailureGivesMessage73) {
  // /dev/full takes no byte: each write reports a full disk.
  const std::string destination = "Z:\\dev\\full";
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeEntry(CompressZlib("data"))});
  Open(written);
  package_.SeekPackage(written.positions[0]);
  std::string actual = destination;
  try {
    ExtractEntry(package_, destination, actual, messages_, publisher_, "");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "Cannot write Z:\\dev\\full.\r\rSetup cannot go on with this file.");
  }
  EXPECT_EQ(actual, destination);
}

TEST_F(FilePlacementTest, ErrorsBeforeAnyFileIsOpenTravelUnchanged) {
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeEntry(CompressZlib("data"))});
  Open(written);
  std::string actual;

  // No folder to hold the destination or a temporary file.
  package_.SeekPackage(written.positions[0]);
  actual = scratch_.Path("missing\\file.txt");
  EXPECT_THROW(ExtractEntry(package_, actual, actual, messages_, publisher_, ""), EInOutError);
  EXPECT_TRUE(scratch_.List(scratch_.Path()).size() == 1u) << "nothing but the package";

  // The entry's length lies past the end of the package.
  const uint32_t end = written.positions[0] + static_cast<uint32_t>(EncodeEntry(CompressZlib("data")).size());
  package_.SeekPackage(end);
  actual = scratch_.Path("file.txt");
  try {
    ExtractEntry(package_, actual, actual, messages_, publisher_, "");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), kReadBeyondEnd);
  }
  EXPECT_FALSE(Win32FileExists(actual));
}

// ExtractToTemp

TEST_F(FilePlacementTest, ExtractToTempNumbersTakenNames) {
  const TestPackage written = WriteEntries(
      scratch_.Path("setup.pkg"),
      {EncodeBlock("first"), EncodeBlock("second"), EncodeBlock("third"), EncodeBlock("licence"),
       EncodeBlock("licence 2"), EncodeBlock("")});
  Open(written);
  Win32ScratchFolder temp;
  struct Step {
    std::string name;
    std::string expected_path;
    std::string content;
  };
  const Step steps[] = {
      {"readme.txt", "readme.txt", "first"},   {"readme.txt", "readme2.txt", "second"},
      {"readme.txt", "readme3.txt", "third"},  {"LICENSE", "LICENSE", "licence"},
      {"LICENSE", "LICENSE2", "licence 2"},    {"empty.ico", "empty.ico", ""},
  };
  for (const Step& s : steps) {
    const TempCopy copy = ExtractToTemp(package_, temp.Path(), s.name);
    EXPECT_EQ(copy.TempName, temp.Path(s.name));
    EXPECT_EQ(copy.TempPath, temp.Path(s.expected_path));
    EXPECT_EQ(Win32ReadFile(copy.TempPath), s.content) << s.expected_path;
  }
  EXPECT_EQ(temp.List().size(), 6u);
}

TEST_F(FilePlacementTest, ExtractToTempRefusesNamesThatLeaveTheFolder) {
  Win32ScratchFolder temp;
  ASSERT_TRUE(CreateDirectoryA(temp.Path("inner").c_str(), nullptr));
  const std::string inner = temp.Path("inner\\");
  const char* names[] = {"..\\escaped.dll", "sub\\x.txt", "../escaped.dll", "C:escaped.dll",
                         "x.txt:stream", "..", "NUL", "con.txt"};
  for (const char* name : names) {
    const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {EncodeBlock("payload")});
    Package package(host_);
    package.Open(written.path);
    try {
      ExtractToTemp(package, inner, name);
      ADD_FAILURE() << name << ": no error";
    } catch (const EInOutError& e) {
      const std::string head = "An error occurred while trying to extract " + inner + name +
                               " from the setup package:\rThe file name \"" + name + "\"";
      EXPECT_EQ(e.Message().substr(0, head.size()), head) << name;
    }
  }
  EXPECT_TRUE(temp.List(inner).empty());
  EXPECT_EQ(temp.List(), std::vector<std::string>{"inner"});
}

TEST_F(FilePlacementTest, ExtractToTempErrors) {
  std::string damaged = EncodeBlock(Sample(5000, 4));
  damaged[damaged.size() / 2] ^= 0x55;
  const TestPackage written = WriteEntries(scratch_.Path("setup.pkg"), {damaged});
  Open(written);
  Win32ScratchFolder temp;
  try {
    ExtractToTemp(package_, temp.Path(), "readme.txt");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "An error occurred while trying to extract " + temp.Path("readme.txt") +
                               " from the setup package:\r" + kZlibErrorText);
  }
  EXPECT_TRUE(temp.List().empty());

  // The package ends before the block.
  try {
    ExtractToTemp(package_, temp.Path(), "licence.rtf");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "An error occurred while trying to extract " + temp.Path("licence.rtf") +
                               " from the setup package:\r" + kReadBeyondEnd);
  }

  // A temporary folder that does not exist.
  const TestPackage good = WriteEntries(scratch_.Path("good.pkg"), {EncodeBlock("x")});
  Package package(host_);
  package.Open(good.path);
  const std::string missing = temp.Path("missing\\");
  try {
    ExtractToTemp(package, missing, "icon.ico");
    FAIL() << "no error";
  } catch (const EInOutError& e) {
    const std::string head = "An error occurred while trying to extract " + missing +
                             "icon.ico from the setup package:\r";
    EXPECT_EQ(e.Message().substr(0, head.size()), head);
    EXPECT_GT(e.Message().size(), head.size());
  }
}

}  // namespace
}  // namespace vantrell
