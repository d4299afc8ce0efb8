#include "engine/files/restart_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/files/rename_section.h"
#include "core/util/exceptions.h"
#include "engine/files/refused_moves_test_support.h"
#include "engine/files/unix_tools_test_support.h"
#include "engine/files/win32_test_support.h"
#include "ui/program_file.h"

namespace vantrell {
namespace {

using testing::HeldOpen;
using testing::MakeUnixLink;
using testing::UnixPath;
using testing::PendingRenames;
using testing::RefusedDelayedMoves;
using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;
using testing::Win32WriteFile;

// The entries of section `Rename` as the profile calls read them back, read with room to spare.
std::vector<std::string> RenameEntries(const std::string& wininit) {
  std::vector<char> buffer(1 << 20);
  const DWORD length = GetPrivateProfileSectionA(kRenameSection, buffer.data(),
                                                 static_cast<DWORD>(buffer.size()), wininit.c_str());
  return SplitProfileSection(buffer.data(), length);
}

TEST(ShortPathNameTest, ShortFormOrThePathItself) {
  Win32ScratchFolder scratch;
  const std::string file = scratch.Path("A rather long file name.text");
  ASSERT_TRUE(Win32WriteFile(file, "x"));
  const std::string short_form = ShortPathName(file);
  EXPECT_EQ(short_form.find(' '), std::string::npos) << short_form;
  EXPECT_EQ(Win32ReadFile(short_form), "x");
  EXPECT_EQ(ShortPathName(scratch.Path("missing file.text")), scratch.Path("missing file.text"));
}

TEST(ReplaceAtRestartTest, DelayedMoveReplacesTheDestination) {
  Win32ScratchFolder scratch;
  const std::string destination = scratch.Path("Long Library Name.dll");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));
  const std::string temporary = scratch.Path("kwo1a2b.tmp");
  ASSERT_TRUE(Win32WriteFile(temporary, "new"));
  PendingRenames renames;
  ReplaceAtRestart(destination, temporary, scratch.Path("WININIT.INI"));
  EXPECT_EQ(renames.Added(), (std::vector<std::string>{"\\??\\" + ShortPathName(temporary),
                                                       "!\\??\\" + ShortPathName(destination)}));
  EXPECT_FALSE(Win32FileExists(scratch.Path("WININIT.INI")));
}

TEST(ReplaceAtRestartTest, RefusedDelayedMoveFallsBackToWininitOrFails) {
  Win32ScratchFolder scratch;
  const std::string destination = scratch.Path("library.dll");
  const std::string wininit = scratch.Path("WININIT.INI");
  ASSERT_TRUE(Win32WriteFile(destination, "old"));
  const std::string temporary = scratch.Path("kwo1a2b.tmp");
  ASSERT_TRUE(Win32WriteFile(temporary, "new"));
  PendingRenames renames;
  {
    RefusedDelayedMoves refusing;
    ASSERT_TRUE(refusing.Refuses());
    ReplaceAtRestart(destination, temporary, wininit);
    EXPECT_EQ(RenameEntries(wininit), std::vector<std::string>{ShortPathName(destination) + "=" +
                                                               ShortPathName(temporary)});
    try {
      ReplaceAtRestart(destination, temporary, "");
      ADD_FAILURE() << "no error";
    } catch (const EInOutError& e) {
      const std::string head = "Windows cannot replace " + destination + " at its next start. ";
      EXPECT_EQ(e.Message().substr(0, head.size()), head);
      EXPECT_GT(e.Message().size(), head.size()) << "no reason";
    }
  }
  EXPECT_TRUE(renames.Added().empty());
}

TEST(DeleteOrScheduleTest, MissingFileOrFolderIsLeftAlone) {
  Win32ScratchFolder scratch;
  ASSERT_TRUE(CreateDirectoryA(scratch.Path("folder").c_str(), nullptr));
  PendingRenames renames;
  DeleteOrSchedule(scratch.Path("missing.exe"), scratch.Path("WININIT.INI"));
  DeleteOrSchedule(scratch.Path("folder"), scratch.Path("WININIT.INI"));
  EXPECT_TRUE(renames.Added().empty());
  EXPECT_FALSE(Win32FileExists(scratch.Path("WININIT.INI")));
  EXPECT_TRUE(Win32FileExists(scratch.Path("folder")));
}

TEST(DeleteOrScheduleTest, FileNotInUseIsDeletedAtOnce) {
  Win32ScratchFolder scratch;
  ASSERT_TRUE(Win32WriteFile(scratch.Path("setup.exe"), "engine"));
  PendingRenames renames;
  DeleteOrSchedule(scratch.Path("setup.exe"), scratch.Path("WININIT.INI"));
  EXPECT_FALSE(Win32FileExists(scratch.Path("setup.exe")));
  EXPECT_TRUE(renames.Added().empty());
}

TEST(DeleteOrScheduleTest, LinkIsDeletedAsALink) {
  Win32ScratchFolder scratch;
  if (UnixPath(scratch.Path()).empty()) GTEST_SKIP() << "needs Wine to make Linux links";
  const std::string victim = scratch.Path("kernel32.dll");
  ASSERT_TRUE(Win32WriteFile(victim, "the system's own file"));
  const std::string link = scratch.Path("old.dll");
  ASSERT_TRUE(MakeUnixLink(UnixPath(victim), link, scratch.Path()));
  PendingRenames renames;
  DeleteOrSchedule(link, scratch.Path("WININIT.INI"));
  EXPECT_EQ(Win32ReadFile(victim), "the system's own file");
  EXPECT_EQ(scratch.List(), std::vector<std::string>{"kernel32.dll"});
  EXPECT_TRUE(renames.Added().empty());
}

TEST(DeleteOrScheduleTest, FileInUseIsDeletedAtTheNextStart) {
  Win32ScratchFolder scratch;
  const std::string path = scratch.Path("Running Program.exe");
  ASSERT_TRUE(Win32WriteFile(path, "engine"));
  PendingRenames renames;
  {
    HeldOpen held(path);
    ASSERT_TRUE(held.is_open());
    DeleteOrSchedule(path, scratch.Path("WININIT.INI"));
  }
  EXPECT_TRUE(Win32FileExists(path));
  EXPECT_EQ(renames.Added(), (std::vector<std::string>{"\\??\\" + ShortPathName(path), ""}));
  EXPECT_FALSE(Win32FileExists(scratch.Path("WININIT.INI")));
}

// Run only as the child of RunningProgramSchedulesItsOwnDeletion, in a copy of this program.
TEST(RemoveOwnFileChild, Run) {
  char wininit[MAX_PATH + 1] = {};
  if (!GetEnvironmentVariableA("VANTRELL_REMOVE_OWN_FILE", wininit, sizeof wininit))
    GTEST_SKIP() << "runs in a copy of the test program only";
  RemoveOwnFile(wininit);
}

TEST(RemoveOwnFileTest, RunningProgramSchedulesItsOwnDeletion) {
  Win32ScratchFolder scratch;
  const std::string copy = scratch.Path("Setup copy.exe");
  ASSERT_TRUE(CopyFileA(ProgramPath().c_str(), copy.c_str(), FALSE));
  const std::string short_copy = ShortPathName(copy);

  PendingRenames renames;
  SetEnvironmentVariableA("VANTRELL_REMOVE_OWN_FILE", scratch.Path("WININIT.INI").c_str());
  std::string command = "\"" + copy + "\" --gtest_filter=RemoveOwnFileChild.Run";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  const BOOL started = CreateProcessA(copy.c_str(), command.data(), nullptr, nullptr, FALSE, 0,
                                      nullptr, nullptr, &startup, &process);
  SetEnvironmentVariableA("VANTRELL_REMOVE_OWN_FILE", nullptr);
  ASSERT_TRUE(started);
  ASSERT_EQ(WaitForSingleObject(process.hProcess, 60000), WAIT_OBJECT_0);
  DWORD exit_code = 1;
  GetExitCodeProcess(process.hProcess, &exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  EXPECT_EQ(exit_code, 0u);

  // A running program's file cannot be deleted: its deletion waits for the next start.
  EXPECT_TRUE(Win32FileExists(copy));
  EXPECT_EQ(renames.Added(), (std::vector<std::string>{"\\??\\" + short_copy, ""}));
  EXPECT_FALSE(Win32FileExists(scratch.Path("WININIT.INI")));
}

TEST(WininitTest, ReplacementLine) {
  Win32ScratchFolder scratch;
  const std::string wininit = scratch.Path("WININIT.INI");
  EXPECT_TRUE(WriteWininitReplacement("C:\\APP\\LIB.DLL", "C:\\APP\\KWO1A.TMP", wininit));
  EXPECT_EQ(RenameEntries(wininit), std::vector<std::string>{"C:\\APP\\LIB.DLL=C:\\APP\\KWO1A.TMP"});
  EXPECT_FALSE(WriteWininitReplacement("C:\\A", "C:\\B", ""));
}

TEST(WininitTest, TwoDeletionsGiveTwoNulLines) {
  Win32ScratchFolder scratch;
  const std::string wininit = scratch.Path("WININIT.INI");
  EXPECT_TRUE(WriteWininitDeletion("C:\\SETUP.EXE", wininit));
  EXPECT_TRUE(WriteWininitDeletion("C:\\APP\\OLD.DLL", wininit));
  EXPECT_EQ(RenameEntries(wininit),
            (std::vector<std::string>{"NUL=C:\\SETUP.EXE", "NUL=C:\\APP\\OLD.DLL"}));
  const std::string text = Win32ReadFile(wininit);
  EXPECT_NE(text.find("NUL=C:\\SETUP.EXE\r\nNUL=C:\\APP\\OLD.DLL"), std::string::npos) << text;
}

TEST(WininitTest, DeletionKeepsOtherLinesAndSections) {
  Win32ScratchFolder scratch;
  const std::string wininit = scratch.Path("WININIT.INI");
  ASSERT_TRUE(Win32WriteFile(wininit,
                             "[Other]\r\nkey=value\r\n"
                             "[Rename]\r\nC:\\X.DLL=C:\\KWO2.TMP\r\nNUL=C:\\EARLIER.TMP\r\n"
                             "[After]\r\nkey2=value2\r\n"));
  EXPECT_TRUE(WriteWininitDeletion("C:\\NEW.TMP", wininit));
  EXPECT_EQ(RenameEntries(wininit), (std::vector<std::string>{"C:\\X.DLL=C:\\KWO2.TMP",
                                                              "NUL=C:\\EARLIER.TMP", "NUL=C:\\NEW.TMP"}));
  char value[64];
  GetPrivateProfileStringA("Other", "key", "", value, sizeof value, wininit.c_str());
  EXPECT_STREQ(value, "value");
  GetPrivateProfileStringA("After", "key2", "", value, sizeof value, wininit.c_str());
  EXPECT_STREQ(value, "value2");
}

TEST(WininitTest, SectionLargerThanTheFirstBufferIsKeptWhole) {
  Win32ScratchFolder scratch;
  const std::string wininit = scratch.Path("WININIT.INI");
  std::string text = "[Rename]\r\n";
  std::vector<std::string> expected;
  size_t section_size = 0;
  for (int i = 0; section_size < kRenameBufferSize + 5000; ++i) {
    const std::string line = "NUL=C:\\PROGRA~1\\OTHER\\FILE" + std::to_string(i) + ".TMP";
    text += line + "\r\n";
    expected.push_back(line);
    section_size += line.size() + 1;
  }
  ASSERT_TRUE(Win32WriteFile(wininit, text));
  EXPECT_TRUE(WriteWininitDeletion("C:\\SETUP.EXE", wininit));
  expected.push_back("NUL=C:\\SETUP.EXE");
  EXPECT_EQ(RenameEntries(wininit), expected);
}

TEST(WininitTest, NoWininitPathWritesNothing) {
  EXPECT_FALSE(WriteWininitDeletion("C:\\SETUP.EXE", ""));
}

}  // namespace
}  // namespace vantrell
