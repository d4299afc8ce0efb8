// The file written beside a destination: new under its own name, gone after a failure, moved over
// whatever name is at the destination (a link as a link), or handed to the next start of Windows.
#include "engine/files/aside_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "core/util/exceptions.h"
#include "engine/files/refused_moves_test_support.h"
#include "engine/files/restart_files.h"
#include "engine/files/unix_tools_test_support.h"
#include "engine/files/win32_test_support.h"

namespace vantrell {
namespace {

using testing::HeldOpen;
using testing::IsUnixLink;
using testing::MakeUnixLink;
using testing::PendingRenames;
using testing::RefusedDelayedMoves;
using testing::UnixPath;
using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;
using testing::Win32WriteFile;

bool IsKwoName(const std::string& path, const std::string& folder) {
  if (path.compare(0, folder.size(), folder) != 0) return false;
  std::string name = path.substr(folder.size());
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  // "kwo", one to four hexadecimal digits (the system's unique number), ".tmp".
  const size_t digits = name.size() - 7;
  return name.size() >= 8 && name.size() <= 11 && name.compare(0, 3, "kwo") == 0 &&
         name.compare(3 + digits, 4, ".tmp") == 0 && name.find_first_not_of("0123456789abcdef", 3) == 3 + digits;
}

TEST(AsideFileTest, NewFilesBesideTheDestinationThatGoUnlessMovedOrHandedOn) {
  Win32ScratchFolder scratch;
  const std::string destination = scratch.Path("library.dll");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));
  PendingRenames renames;
  std::string first, second;
  {
    AsideFile one(destination), two(destination);
    first = one.Path();
    second = two.Path();
    EXPECT_NE(first, second);
    for (const std::string& path : {first, second}) {
      EXPECT_TRUE(IsKwoName(path, scratch.Path())) << path;
      WIN32_FILE_ATTRIBUTE_DATA data = {};
      ASSERT_TRUE(GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) << path;
      EXPECT_EQ(data.nFileSizeLow, 0u);
    }
    EXPECT_TRUE(one.Write("half", 4));
  }
  EXPECT_FALSE(Win32FileExists(first));
  EXPECT_FALSE(Win32FileExists(second));
  EXPECT_EQ(Win32ReadFile(destination), "old");

  std::string handed;
  {
    AsideFile replacement(destination);
    handed = replacement.Path();
    ASSERT_TRUE(replacement.Write("new", 3));
    replacement.ReplaceAtRestart("");
  }
  EXPECT_EQ(Win32ReadFile(handed), "new");
  EXPECT_EQ(renames.Added(), (std::vector<std::string>{"\\??\\" + ShortPathName(handed),
                                                       "!\\??\\" + ShortPathName(destination)}));
  {
    AsideFile moved(destination);
    ASSERT_TRUE(moved.Write("newer", 5));
    moved.Close();
    EXPECT_EQ(moved.MoveIntoPlace(), 0u);
  }
  EXPECT_EQ(Win32ReadFile(destination), "newer");
  DeleteFileA(handed.c_str());
  EXPECT_EQ(scratch.List(), std::vector<std::string>{"library.dll"});
}

TEST(AsideFileTest, ReplacementThatCannotBeHandedOnGoes) {
  Win32ScratchFolder scratch;
  const std::string destination = scratch.Path("library.dll");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));
  PendingRenames renames;
  {
    RefusedDelayedMoves refusing;
    ASSERT_TRUE(refusing.Refuses());
    AsideFile replacement(destination);
    EXPECT_THROW(replacement.ReplaceAtRestart(""), EInOutError);
  }
  EXPECT_EQ(scratch.List(), std::vector<std::string>{"library.dll"});
  EXPECT_TRUE(renames.Added().empty());
}

TEST(AsideFileTest, FolderThatDoesNotExistOrTakesNoFile) {
  Win32ScratchFolder scratch;
  try {
    AsideFile file(scratch.Path("missing\\library.dll"));
    ADD_FAILURE() << "made";
  } catch (const EInOutError& e) {
    EXPECT_FALSE(e.Message().empty()) << "the system's reason";
  }
  EXPECT_TRUE(scratch.List().empty());
}

TEST(AsideFileTest, MoveIntoPlaceOverAFileInUseFailsAndLeavesBoth) {
  Win32ScratchFolder scratch;
  const std::string destination = scratch.Path("library.dll");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));
  HeldOpen held(destination);
  ASSERT_TRUE(held.is_open());
  AsideFile file(destination);
  file.Close();
  const DWORD error = file.MoveIntoPlace();
  EXPECT_TRUE(IsInUseError(error)) << error;
  EXPECT_TRUE(Win32FileExists(file.Path()));
}

TEST(AsideFileTest, MoveIntoPlaceReplacesALinkAndNeverItsTarget) {
  Win32ScratchFolder scratch;
  if (UnixPath(scratch.Path()).empty()) GTEST_SKIP() << "needs Wine to make Linux links";
  const std::string victim = scratch.Path("services");
  ASSERT_TRUE(Win32WriteFile(victim, "the system's own file"));
  const std::string destination = scratch.Path("Pentaro.log");
  ASSERT_TRUE(MakeUnixLink(UnixPath(victim), destination, scratch.Path()));
  // What Wine 8 shows of such a link: a plain file, with the target's content.
  EXPECT_EQ(GetFileAttributesA(destination.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_EQ(Win32ReadFile(destination), "the system's own file");
  {
    AsideFile file(destination);
    ASSERT_TRUE(file.Write("new", 3));
    file.Close();
    ASSERT_EQ(file.MoveIntoPlace(), 0u);
  }
  EXPECT_FALSE(IsUnixLink(destination, scratch.Path()));
  EXPECT_EQ(Win32ReadFile(destination), "new");
  EXPECT_EQ(Win32ReadFile(victim), "the system's own file");
}

}  // namespace
}  // namespace vantrell
