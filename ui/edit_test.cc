#include "ui/edit.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ui/button.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;
using ui_test::LineHeight;
using ui_test::RectIn;

class EditTest : public FormTest {
 protected:
  // Characters as the keyboard delivers them to the focused window.
  void Type(const std::string& text) {
    for (char ch : text) PostMessageA(GetFocus(), WM_CHAR, static_cast<unsigned char>(ch), 1);
    app.ProcessMessages();
  }
};

TEST_F(EditTest, OneLineEditTakesItsHeightFromTheFont) {
  TEdit edit(form, 1);
  edit.SetBounds(170, 70, 299, 40);
  int expected = LineHeight(form.FontHandle()) + 8 * GetSystemMetrics(SM_CYBORDER);
  EXPECT_EQ(edit.Height(), expected);
  RECT rect = RectIn(edit.Handle(), form.Handle());
  EXPECT_EQ(rect.bottom - rect.top, expected) << "the window has the same height";
  EXPECT_EQ(rect.right - rect.left, 299);
  edit.SetAutoSize(false);
  edit.SetHeight(40);
  EXPECT_EQ(edit.Height(), 40);
  char name[16] = {};
  GetClassNameA(edit.Handle(), name, sizeof name);
  EXPECT_STREQ(name, "Edit");
}

TEST_F(EditTest, MaximumLengthLimitsTypingOnly) {
  TEdit edit(form, 1);
  edit.SetBounds(170, 70, 299, 21);
  edit.SetMaxLength(10);
  int changes = 0;
  edit.OnChange = [&] { ++changes; };
  ShowForm();
  edit.SetFocus();
  Type("C:\\Program Files\\Product");
  EXPECT_EQ(edit.Text(), "C:\\Program");
  EXPECT_GT(changes, 0);
  changes = 0;
  edit.SetText("C:\\A path longer than the limit");
  EXPECT_EQ(edit.Text(), "C:\\A path longer than the limit") << "set by the program";
  EXPECT_EQ(changes, 1);
}

TEST_F(EditTest, ReadOnlyIgnoresTyping) {
  TMemo memo(form, 1);
  memo.SetBounds(7, 190, 498, 56);
  memo.SetText("Description");
  memo.SetReadOnly(true);
  ShowForm();
  memo.SetFocus();
  Type("xyz");
  EXPECT_EQ(memo.Text(), "Description");
  EXPECT_TRUE(GetWindowLongA(memo.Handle(), GWL_STYLE) & ES_READONLY);
}

TEST_F(EditTest, MemoWrapsAndShowsItsScrollBar) {
  TMemo memo(form, 1);
  memo.SetBounds(7, 190, 120, 56);
  memo.SetText("A description of a component that is far too long for one line of this box");
  EXPECT_GT(memo.LineCount(), 2);
  memo.SetText("First line\r\nSecond line");
  EXPECT_EQ(memo.LineCount(), 2);
  EXPECT_FALSE(GetWindowLongA(memo.Handle(), GWL_STYLE) & WS_VSCROLL);
  memo.SetVerticalScrollBar(true);
  EXPECT_TRUE(GetWindowLongA(memo.Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetWindowLongA(memo.Handle(), GWL_STYLE) & ES_MULTILINE);
}

TEST_F(EditTest, EnterInAMemoAndTheDefaultButton) {
  struct Case {
    const char* name;
    bool want_returns;
    int clicks;
    int lines;
  };
  const Case cases[] = {
      {"Enter not accepted: the default button", false, 1, 1},
      {"Enter accepted: a new line", true, 0, 2},
  };
  for (const Case& c : cases) {
    TMemo memo(form, 1);
    memo.SetBounds(7, 190, 498, 56);
    memo.SetWantReturns(c.want_returns);
    TButton proceed(form, 2);
    proceed.SetBounds(287, 266, 106, 29);
    proceed.SetDefault(true);
    int clicks = 0;
    proceed.OnClick = [&] { ++clicks; };
    ShowForm();
    memo.SetFocus();
    // Enter as the keyboard sends it: its character is made by TranslateMessage.
    PressKey(VK_RETURN);
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(memo.LineCount(), c.lines) << c.name;
  }
}

TEST_F(EditTest, TabLeavesAMemo) {
  TMemo memo(form, 1);
  TButton next(form, 2);
  memo.SetBounds(7, 190, 498, 56);
  next.SetBounds(287, 266, 106, 29);
  ShowForm();
  memo.SetFocus();
  PressKey(VK_TAB);
  EXPECT_TRUE(next.Focused());
  EXPECT_EQ(memo.Text(), "");
}

}  // namespace
}  // namespace vantrell
