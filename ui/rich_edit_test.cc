#include "ui/rich_edit.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <richedit.h>

#include <fstream>
#include <string>

#include "core/util/exceptions.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

class RichEditTest : public FormTest {
 protected:
  RichEditTest() : memo(form, 1) {
    memo.SetBounds(7, 7, 498, 238);
    memo.SetReadOnly(true);
    memo.SetVerticalScrollBar(true);
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    path = std::string(folder) + "vantrell-licence-" + std::to_string(GetCurrentProcessId()) + ".txt";
  }
  ~RichEditTest() override { DeleteFileA(path.c_str()); }

  void WriteLicence(const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  // The character format at `position` of the content.
  CHARFORMAT2A FormatAt(int position) {
    SendMessageA(memo.Handle(), EM_SETSEL, position, position + 1);
    CHARFORMAT2A format = {};
    format.cbSize = sizeof format;
    SendMessageA(memo.Handle(), EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&format));
    return format;
  }

  TRichEdit memo;
  std::string path;
};

TEST_F(RichEditTest, RichTextKeepsItsFormatting) {
  WriteLicence("{\\rtf1\\ansi {\\fonttbl{\\f0 Arial;}}\\f0 {\\b Licence} terms\\par}");
  memo.LoadFromFile(path);
  EXPECT_TRUE(memo.LoadedAsRichText());
  EXPECT_EQ(memo.Text().substr(0, 13), "Licence terms");
  EXPECT_TRUE(FormatAt(0).dwEffects & CFE_BOLD);
  EXPECT_FALSE(FormatAt(9).dwEffects & CFE_BOLD);
}

TEST_F(RichEditTest, PlainTextInTheWindowFont) {
  WriteLicence("Plain licence {not rich}\r\nSecond line");
  memo.LoadFromFile(path);
  EXPECT_FALSE(memo.LoadedAsRichText());
  EXPECT_EQ(memo.LineCount(), 2);
  std::string text = memo.Text();
  EXPECT_EQ(text.substr(0, 24), "Plain licence {not rich}");
  EXPECT_NE(text.find("Second line"), std::string::npos);
  CHARFORMAT2A format = FormatAt(0);
  EXPECT_STREQ(format.szFaceName, "MS Sans Serif");
  EXPECT_FALSE(format.dwEffects & CFE_BOLD);
}

TEST_F(RichEditTest, LoadingAgainReplacesTheContent) {
  WriteLicence("Only once");
  memo.LoadFromFile(path);
  memo.LoadFromFile(path);
  EXPECT_EQ(memo.Text(), "Only once");
  WriteLicence("{\\rtf1 Rich now}");
  memo.LoadFromFile(path);
  EXPECT_EQ(memo.Text().substr(0, 8), "Rich now");
  EXPECT_EQ(memo.Text().find("Only once"), std::string::npos);
}

TEST_F(RichEditTest, MissingFileIsAnError) {
  memo.LoadFromText("kept");
  EXPECT_THROW(memo.LoadFromFile(path + ".missing"), EInOutError);
  EXPECT_EQ(memo.Text(), "kept") << "the content stays";
}

TEST_F(RichEditTest, ReadOnlyWithAScrollBar) {
  LONG style = GetWindowLongA(memo.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & WS_VSCROLL);
  EXPECT_TRUE(style & ES_MULTILINE);
  char name[32] = {};
  GetClassNameA(memo.Handle(), name, sizeof name);
  EXPECT_STRCASEEQ(name, RICHEDIT_CLASSA);
}

}  // namespace
}  // namespace vantrell
