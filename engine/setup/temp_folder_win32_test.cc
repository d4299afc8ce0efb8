/*
 * Runs the temporary path lookup and the making and deleting of private folders against real
 * Windows calls, with the folders made inside a scratch folder.
 */
#include "engine/setup/temp_folder_win32.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "engine/files/win32_test_support.h"

namespace vantrell {
namespace {

TEST(TempFolderWin32Test, PathLongerThanTheBufferCountsAsAFailedCall) {
  // 3 + 300 = 303 characters, more than MAX_PATH (260).
  const testing::TemporaryFolderVariables tmp("C:\\" + std::string(300, 'a'));
  EXPECT_FALSE(SystemTempPath().has_value());
}

TEST(TempFolderWin32Test, PrivateFolderIsNewEachTimeAndGoesWithItsContent) {
  testing::Win32ScratchFolder scratch;
  const std::string first = CreatePrivateFolder(scratch.Path());
  const std::string second = CreatePrivateFolder(scratch.Path());
  ASSERT_NE(first, "");
  ASSERT_NE(second, "");
  EXPECT_NE(first, second);
  EXPECT_EQ(first.rfind(scratch.Path(), 0), 0u);
  EXPECT_EQ(first.back(), '\\');
  CreateDirectoryA((first + "sub").c_str(), nullptr);
  // The handle is closed at once, since an open one, shared with nobody, would keep the tree from
  // being deleted.
  CloseHandle(CreateFileA((first + "sub\\lib.dll").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  RemoveFolderTree(first);
  EXPECT_EQ(GetFileAttributesA(first.c_str()), INVALID_FILE_ATTRIBUTES);
  RemoveFolderTree(second);
}

}  // namespace
}  // namespace vantrell
