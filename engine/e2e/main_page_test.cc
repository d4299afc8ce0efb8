// Setup.exe on packages with a real header: the main page with its caption and buttons, the
// Setup value, the About box of the system menu, a user who may not install, and a header that
// cannot be read to its end.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "engine/e2e/setup_driver.h"
#include "engine/registry/owned_key.h"
#include "engine/wizard/control_ids.h"
#include "engine/wizard/test_packages.h"

namespace vantrell::e2e {
namespace {

using wizard_test::SampleFields;
using wizard_test::TestHeader;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}


std::string TempPath() {
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  return temp;
}

void DeleteMireldaKey() {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Mirelda\\Harlune");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Mirelda");
}

std::string SetupValue() {
  const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Mirelda\\Harlune", KEY_READ);
  if (!key) return "";
  char value[MAX_PATH + 1] = {};
  DWORD size = sizeof value - 1;
  RegQueryValueExA(key.get(), "Setup", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
  return value;
}

// Every installing button of the main page and whether it is enabled.
void ExpectInstallingButtons(HWND window, bool enabled) {
  for (int id : {control_id::kBtnInstall, control_id::kBtnComponents, control_id::kBtnAdvanced}) {
    HWND button = GetDlgItem(window, id);
    ASSERT_NE(button, nullptr) << id;
    EXPECT_EQ(IsWindowEnabled(button) != FALSE, enabled) << WindowText(button);
  }
}

TEST(MainPageTest, HeaderCaptionButtonsSetupValueAndAboutBox) {
  DeleteMireldaKey();
  TempFolder folder;
  TestHeader header;
  header.Fields = SampleFields();
  header.Fields.IconFile = "vantrell-e2e-demo.ico";
  header.Fields.ReadmeFile = "vantrell-e2e-readme.txt";
  WriteFile(folder.File("demo.pkg"), wizard_test::EncodeTestPackage(header));
  SetupProcess setup(folder, "\"" + folder.File("demo.pkg") + "\"");
  HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
  ASSERT_NE(window, nullptr) << "no main window";

  EXPECT_EQ(WindowText(window), "Mirelda Vantrell Demo 1.0 Setup");
  struct Case {
    int id;
    const char* caption;
  };
  const Case buttons[] = {{control_id::kBtnInstall, "&Install"},
                          {control_id::kBtnReadme, "&Read me"},
                          {control_id::kBtnComponents, "&Components"},
                          {control_id::kBtnAdvanced, "&Advanced"},
                          {control_id::kBtnExit, "E&xit"}};
  for (const Case& c : buttons) {
    HWND button = GetDlgItem(window, c.id);
    ASSERT_NE(button, nullptr) << c.caption;
    EXPECT_EQ(WindowText(button), c.caption);
    EXPECT_TRUE(IsWindowVisible(button)) << c.caption;
    EXPECT_TRUE(IsWindowEnabled(button)) << c.caption;
  }
  EXPECT_EQ(lstrcmpiA(SetupValue().c_str(), setup.ExePath().c_str()), 0)
      << SetupValue() << " is not " << setup.ExePath();
  // Extracted into the engine's private folder inside the temporary folder.
  EXPECT_NE(PrivateTempFile(TempPath(), "vantrell-e2e-readme.txt"), "") << "the readme is extracted";
  EXPECT_NE(PrivateTempFile(TempPath(), "vantrell-e2e-demo.ico"), "");

  // The About entry's command, as choosing it in the system menu sends it.
  PostMessageA(window, WM_SYSCOMMAND, 1, 0);
  HWND box = setup.WaitForWindow("#32770", 10000);
  ASSERT_NE(box, nullptr) << "no About box";
  EXPECT_EQ(WindowText(box), "Mirelda Vantrell Demo 1.0 Setup");
  EXPECT_EQ(MessageBoxText(box).rfind("This installation program was made with the Vantrell package builder.", 0),
            0u)
      << MessageBoxText(box);
  PressButton(box, IDOK);
  for (int i = 0; i < 100 && IsWindow(box); ++i) Sleep(50);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_TRUE(IsWindow(window)) << "the wizard stays after the About box";

  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(setup.WaitForExit(), 0u);
  EXPECT_EQ(PrivateTempFile(TempPath(), "vantrell-e2e-readme.txt"), "") << "the header copies go at the end";
  EXPECT_EQ(PrivateTempFile(TempPath(), "vantrell-e2e-demo.ico"), "");
}

TEST(MainPageTest, UserWhoMayNotWriteTheSetupValueCannotInstall) {
  // Under a volatile key the system refuses to create the lasting key of the Setup value.
  DeleteMireldaKey();
  ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Mirelda", KEY_ALL_ACCESS, REG_OPTION_VOLATILE));
  TempFolder folder;
  TestHeader header;
  header.Fields = SampleFields();
  header.Fields.ReadmeFile = "vantrell-e2e-readme2.txt";
  WriteFile(folder.File("demo.pkg"), wizard_test::EncodeTestPackage(header));
  SetupProcess setup(folder, "\"" + folder.File("demo.pkg") + "\"");
  HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
  ASSERT_NE(window, nullptr);
  ExpectInstallingButtons(window, false);
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, control_id::kBtnReadme)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, control_id::kBtnExit)));
  PressButton(window, control_id::kBtnExit);
  EXPECT_EQ(setup.WaitForExit(), 0u);
  DeleteMireldaKey();
}

TEST(MainPageTest, HeaderWithoutItsLastFormFeedIsReportedAndNothingCanBeInstalled) {
  DeleteMireldaKey();
  TempFolder folder;
  TestHeader header;
  header.Fields = SampleFields();
  std::string script = EncodeHeaderScript(header.Fields, false);
  header.RawScript = script.substr(0, script.size() - 2);  // no form feed, no trailer
  WriteFile(folder.File("damaged.pkg"), wizard_test::EncodeTestPackage(header));
  SetupProcess setup(folder, "\"" + folder.File("damaged.pkg") + "\"");
  HWND box = setup.WaitForWindow("#32770");
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_NE(MessageBoxText(box).find("field 14 has no end"), std::string::npos) << MessageBoxText(box);
  PressButton(box, IDOK);
  HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
  ASSERT_NE(window, nullptr) << "the wizard is shown after the report";
  ExpectInstallingButtons(window, false);
  EXPECT_EQ(SetupValue(), "") << "nothing is written for a header that cannot be read";
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

}  // namespace
}  // namespace vantrell::e2e
