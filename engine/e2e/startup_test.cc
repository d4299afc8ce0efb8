// Setup.exe opened on real packages: the main window with captions from the message table, and a
// clear error box for a package that cannot be read.
#include <gtest/gtest.h>

#include <fstream>

#include "core/package/package_writer.h"
#include "engine/e2e/setup_driver.h"
#include "engine/wizard/control_ids.h"
#include "engine/wizard/test_packages.h"

namespace vantrell::e2e {
namespace {

// A message table of 75 lines whose line i reads "Message i", with the navigation captions set.
std::string SampleMessages() {
  std::string text;
  for (int i = 0; i < 75; ++i) {
    std::string line = "Message " + std::to_string(i);
    if (i == 28) line = "< &Back";
    if (i == 29) line = "&Proceed >";
    if (i == 30) line = "Abort";
    if (i == 38) line = "Show files";
    if (i == 50) line = "Please insert disk %d.";
    text += line + "\r\n";
  }
  return text;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The head and the header blocks only.
std::string SampleHeaderBlocks() {
  HeaderBlocksImage image;
  image.messages_text = SampleMessages();
  image.header_script = EncodeHeaderScript(wizard_test::SampleFields(), false);
  return EncodePackageHead(0) + EncodeHeaderBlocks(image);
}

std::string SamplePackage() {
  wizard_test::TestHeader header;
  header.Fields = wizard_test::SampleFields();
  header.Messages = SampleMessages();
  return wizard_test::EncodeTestPackage(header);
}

TEST(StartupTest, MainWindowTakesItsNavigationCaptionsFromThePackage) {
  TempFolder folder;
  WriteFile(folder.File("my setup.pkg"), SamplePackage());
  SetupProcess setup(folder, "\"" + folder.File("my setup.pkg") + "\"");
  HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
  ASSERT_NE(window, nullptr) << "no main window";
  struct Case {
    int id;
    const char* caption;
  };
  const Case cases[] = {{control_id::kBtnBack, "< &Back"},
                        {control_id::kBtnProceed, "&Proceed >"},
                        {control_id::kBtnAbort, "Abort"},
                        {control_id::kCheckComponentsDetail, "Show files"}};
  for (const Case& c : cases) {
    HWND control = GetDlgItem(window, c.id);
    ASSERT_NE(control, nullptr) << c.caption;
    EXPECT_EQ(WindowText(control), c.caption);
    EXPECT_FALSE(IsWindowVisible(control)) << c.caption << " is hidden on the main page";
  }
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 511);
  EXPECT_EQ(client.bottom, 302);
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(setup.WaitForExit(), 0u);
  EXPECT_TRUE(RemovedOrScheduled(setup.ExePath())) << "the engine removes its own file at the end";
}

TEST(StartupTest, UnreadablePackageIsReportedAndTheWizardNeverShows) {
  TempFolder folder;
  std::string package = SampleHeaderBlocks();
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  };
  const Case cases[] = {
      {"shorter than its head", package.substr(0, 100), "Read beyond end of file."},
      {"truncated header block", package.substr(0, package.size() - 30), "Read beyond end of file."},
      {"damaged header block", package.substr(0, 160) + std::string(package.size() - 160, 'x'), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(folder.File("bad.pkg"), c.bytes);
    SetupProcess setup(folder, "\"" + folder.File("bad.pkg") + "\"");
    HWND box = setup.WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    if (c.message) {
      EXPECT_EQ(MessageBoxText(box), c.message);
    }
    EXPECT_FALSE(MessageBoxText(box).empty());
    EXPECT_TRUE(ProcessWindows(setup.Id(), control_id::kMainWindowClass).empty());
    PressButton(box, IDOK);
    EXPECT_EQ(setup.WaitForExit(), 1u);
  }
}

}  // namespace
}  // namespace vantrell::e2e
