// The machine's own folders under Wine: none of them, and nothing in the Windows folder, can be a
// root of trust; a product's folder below Program Files can.
#include "engine/files/kept_folders.h"

#include <gtest/gtest.h>

#include "engine/files/path_facts_win32.h"

namespace vantrell {
namespace {

TEST(KeptFolders, RefuseTheMachinesFoldersAsRoots) {
  const KeptFolders kept = MachineKeptFolders();
  ASSERT_FALSE(kept.Sealed.empty());
  ASSERT_FALSE(kept.Kept.empty());
  for (const char* folder : {"C:\\windows", "C:\\windows\\system32\\drivers\\etc", "C:\\Program Files",
                             "C:\\Program Files\\Common Files", "C:\\users",
                             "C:\\ProgramData", "C:\\"})
    EXPECT_FALSE(IsTrustworthyRoot(ResolvedLocalPath(folder), kept)) << folder;
  char documents[MAX_PATH] = {};
  ASSERT_TRUE(GetEnvironmentVariableA("USERPROFILE", documents, MAX_PATH));
  EXPECT_FALSE(IsTrustworthyRoot(ResolvedLocalPath(documents), kept));
  EXPECT_TRUE(IsTrustworthyRoot(ResolvedLocalPath("C:\\Program Files\\Demo"), kept));
  EXPECT_TRUE(IsTrustworthyRoot(ResolvedLocalPath(std::string(documents) + "\\Demo"), kept));
}

}  // namespace
}  // namespace vantrell
