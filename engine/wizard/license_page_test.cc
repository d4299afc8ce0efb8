// The licence text as rich or plain text, and the readme handed to the shell.
#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <string>

#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using wizard_test::MainWindowTest;
using wizard_test::SampleFields;
using wizard_test::TestHeader;

using LicensePageTest = MainWindowTest;

// Opens a real main window from a TestHeader and checks the licence page and the readme button by
// clicking through them. An empty result from Open means success, and the tests then work on
// Form(). FormatAt reads one character's formatting by selecting it first, so it changes the
// control's selection. Shell calls are caught by replacing Seams.ShellOpen after Open and before
// the click.
CHARFORMAT2A FormatAt(HWND edit, int position) {
  SendMessageA(edit, EM_SETSEL, position, position + 1);
  CHARFORMAT2A format = {};
  format.cbSize = sizeof format;
  SendMessageA(edit, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
  return format;
}

TEST_F(LicensePageTest, RichTextFirstPlainTextInTheWindowFontSecond) {
  struct Case {
    const char* name;
    std::string file;
    std::string text;
    bool rich, bold;
    const char* face;
  } const cases[] = {
      {"rich text", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Terms\\b0  apply\\par}", "Terms apply", true, true, "Arial"},
      {"plain text", "Terms {apply}\r\n", "Terms {apply}", false, false, "MS Sans Serif"},
  };
  for (const Case& c : cases) {
    TestHeader header;
    header.Fields = SampleFields();
    // Both cases use the .rtf name, so the different results come from the content alone.
    header.Fields.LicenseFile = "license.rtf";
    header.License = c.file;
    ASSERT_EQ(Open(header), "") << c.name;
    TFormSetup& f = Form();
    // The licence is loaded again at every entry, so a load that appended would show the text
    // twice at the second visit.
    for (int visit = 0; visit < 2; ++visit) {
      f.BtnInstall.Click();
      ASSERT_EQ(f.Page, TFormSetup::TWizardPage::kLicense);
      std::string text = f.MemoLicense.Text();
      while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
      EXPECT_EQ(text, c.text) << c.name << ": shown once at visit " << visit;
      f.BtnBack.Click();
    }
    EXPECT_EQ(f.MemoLicense.LoadedAsRichText(), c.rich) << c.name;
    // Position 1 is the "e" of "Terms", inside the bold run that \b0 ends. The memo is hidden by
    // now but keeps its text.
    CHARFORMAT2A format = FormatAt(f.MemoLicense.Handle(), 1);
    EXPECT_EQ((format.dwEffects & CFE_BOLD) != 0, c.bold) << c.name;
    EXPECT_STREQ(format.szFaceName, c.face) << c.name;
    Close();
  }
}

TEST_F(LicensePageTest, ReadmeOpenedThroughTheShell) {
  TestHeader header;
  header.Fields = SampleFields();
  header.Fields.ReadmeFile = "readme.txt";
  ASSERT_EQ(Open(header), "");
  TFormSetup& f = Form();
  std::vector<std::string> calls;
  f.Seams.ShellOpen = [&](HWND owner, const std::string& verb, const std::string& file, int show) {
    EXPECT_EQ(owner, f.Handle());
    calls.push_back(verb + " " + file + " " + std::to_string(show));
  };
  EXPECT_TRUE(f.BtnReadme.Enabled());
  // The click is sent as a window message and handled before SendMessageA returns, so calls is
  // already filled for the check below.
  SendMessageA(f.BtnReadme.Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(calls, std::vector<std::string>{"open " + f.HeaderFiles[kReadmeFile].TempPath + " 3"});
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kMain);
}

TEST_F(LicensePageTest, ReadmeThatCouldNotBeExtractedLeavesTheButtonDisabled) {
  TestHeader header;
  header.Fields = SampleFields();
  header.Fields.ReadmeFile = "readme.txt";
  header.Fields.IconFile = "demo.ico";
  header.Icon = "not an icon";  // the show handler fails before the readme is reached
  EXPECT_NE(Open(header), "");
  // The form can still be used after a failed Open.
  TFormSetup& f = Form();
  EXPECT_FALSE(f.BtnReadme.Enabled());
  int calls = 0;
  f.Seams.ShellOpen = [&](HWND, const std::string&, const std::string&, int) { ++calls; };
  f.BtnReadme.Click();
  EXPECT_EQ(calls, 0) << "never with an empty name";
}

}  // namespace
}  // namespace vantrell
