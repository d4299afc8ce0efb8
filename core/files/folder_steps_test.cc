#include "core/files/folder_steps.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(FolderStepsTest, RootAndFolders) {
  struct Case {
    std::string path;
    std::string root;
    std::vector<std::string> folders;
  };
  const Case cases[] = {
      {"C:\\A\\B\\", "C:\\", {"C:\\A", "C:\\A\\B"}},
      {"C:\\A\\B", "C:\\", {"C:\\A", "C:\\A\\B"}},
      {"C:\\", "C:\\", {}},
      {"C:\\Program Files\\My App", "C:\\", {"C:\\Program Files", "C:\\Program Files\\My App"}},
      {"C:\\A\\\\B", "C:\\", {"C:\\A", "C:\\A\\\\B"}},
      {"\\\\server\\share\\dir", "\\\\server\\", {"\\\\server\\share", "\\\\server\\share\\dir"}},
      {"C:", "C:", {}},
      {"", "", {}},
      {"AB\\C", "AB\\", {"AB\\C"}},
  };
  for (const Case& c : cases) {
    const FolderSteps steps = SplitFolderSteps(c.path);
    EXPECT_EQ(steps.Root, c.root) << c.path;
    EXPECT_EQ(steps.Folders, c.folders) << c.path;
  }
}

}  // namespace
}  // namespace vantrell
