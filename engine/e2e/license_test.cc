// Setup.exe with a licence: refusing it ends the program with exit code 0 and leaves none of the
// header files in the temporary folder.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/e2e/setup_driver.h"
#include "engine/wizard/control_ids.h"
#include "engine/wizard/test_packages.h"

namespace vantrell::e2e {
namespace {

std::string TempPath() {
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  return temp;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

TEST(LicenseTest, RefusingTheLicenceEndsWithCodeZeroAndRemovesTheTemporaryFiles) {
  TempFolder folder;
  wizard_test::TestHeader header;
  header.Fields = wizard_test::SampleFields();
  header.Fields.LicenseFile = "vantrell-e2e-licence.rtf";
  header.Fields.ReadmeFile = "vantrell-e2e-readme2.txt";
  header.License = "{\\rtf1\\ansi\\b Terms\\b0\\par}";
  {
    std::ofstream out(folder.File("demo.pkg"), std::ios::binary);
    out << wizard_test::EncodeTestPackage(header);
  }
  SetupProcess setup(folder, "\"" + folder.File("demo.pkg") + "\"");
  HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
  ASSERT_NE(window, nullptr);
  const std::string licence = PrivateTempFile(TempPath(), header.Fields.LicenseFile);
  const std::string readme = PrivateTempFile(TempPath(), header.Fields.ReadmeFile);
  EXPECT_NE(licence, "");
  EXPECT_NE(readme, "");
  PressButton(window, control_id::kBtnInstall);
  HWND memo = GetDlgItem(window, control_id::kMemoLicense);
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(IsWindowVisible(memo));
  PressButton(window, control_id::kBtnLicenseNo);
  EXPECT_EQ(setup.WaitForExit(), 0u);
  EXPECT_FALSE(Exists(licence));
  EXPECT_FALSE(Exists(readme));
}

}  // namespace
}  // namespace vantrell::e2e
