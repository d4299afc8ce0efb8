// Setup.exe refuses to run without exactly one existing package file.
#include <gtest/gtest.h>

#include "engine/e2e/setup_driver.h"

namespace vantrell::e2e {
namespace {

constexpr const char* kRefusalText =
    "This executable is part of an installation program and serves no purpose on its own.";

// A message box shows its icon control only when it was asked for an icon. (Which icon cannot
// be told from another process: icon handles are per process.)
bool ShowsIcon(HWND box) {
  HWND picture = GetDlgItem(box, 0x0440);
  return picture && IsWindowVisible(picture) && (GetWindowLongA(picture, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

TEST(RefusalTest, WrongArgumentsShowTheBoxAndEndWithCodeZero) {
  TempFolder folder;
  CloseHandle(CreateFileA(folder.File("a.pkg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
  struct Case {
    const char* name;
    std::string arguments;
  };
  const Case cases[] = {
      {"no argument", ""},
      {"two arguments", "\"" + folder.File("a.pkg") + "\" second"},
      {"missing file", "\"" + folder.File("missing.pkg") + "\""},
      {"a folder", "\"" + folder.Path() + ".\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupProcess setup(folder, c.arguments);
    HWND box = setup.WaitForWindow("#32770");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), "Mirelda Vantrell");
    EXPECT_EQ(MessageBoxText(box), kRefusalText);
    EXPECT_TRUE(ShowsIcon(box));
    EXPECT_EQ(ProcessWindows(setup.Id(), nullptr).size(), 1u) << "nothing but the box";
    PressButton(box, IDOK);
    EXPECT_EQ(setup.WaitForExit(), 0u);
  }
}

}  // namespace
}  // namespace vantrell::e2e
