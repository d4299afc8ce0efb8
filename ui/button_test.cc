#include "ui/button.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;
using ui_test::RectIn;
using ui_test::SameRect;
using ui_test::ToString;
using ui_test::WindowText;

using ButtonTest = FormTest;

TEST_F(ButtonTest, BoundsCaptionsAndVisibilitySeenThroughTheWindows) {
  struct Case {
    int id;
    RECT bounds;
    const char* caption;
    bool visible;
  };
  const Case cases[] = {
      {40, {49, 266, 49 + 106, 266 + 29}, "< Back", false},
      {41, {49, 266, 49 + 200, 266 + 29}, "Exit", true},
      {42, {287, 266, 287 + 106, 266 + 29}, "Next >", false},
      {43, {49, 126, 49 + 200, 126 + 29}, "&Install", true},
  };
  std::vector<std::unique_ptr<TButton>> buttons;
  for (const Case& c : cases) {
    auto button = std::make_unique<TButton>(form, c.id);
    button->SetBounds(c.bounds.left, c.bounds.top, c.bounds.right - c.bounds.left,
                      c.bounds.bottom - c.bounds.top);
    button->SetCaption(c.caption);
    button->SetVisible(c.visible);
    buttons.push_back(std::move(button));
  }
  ShowForm();
  for (const Case& c : cases) {
    HWND window = GetDlgItem(form.Handle(), c.id);
    ASSERT_NE(window, nullptr) << c.id;
    RECT rect = RectIn(window, form.Handle());
    EXPECT_TRUE(SameRect(rect, c.bounds)) << c.caption << ": " << ToString(rect);
    EXPECT_EQ(WindowText(window), c.caption);
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible) << c.caption;
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    EXPECT_STREQ(name, "Button");
  }
  // Changes reach the windows.
  TButton& exit = *buttons[1];
  exit.SetBounds(10, 20, 30, 40);
  EXPECT_TRUE(SameRect(RectIn(exit.Handle(), form.Handle()), RECT{10, 20, 40, 60}));
  exit.Hide();
  EXPECT_FALSE(IsWindowVisible(exit.Handle()));
  exit.SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(exit.Handle()));
  exit.SetCaption("Leave");
  EXPECT_EQ(exit.Caption(), "Leave");
  EXPECT_EQ(WindowText(exit.Handle()), "Leave");
}

TEST_F(ButtonTest, ClickFromTheUserBmClickAndCode) {
  TButton button(form, 7);
  button.SetBounds(10, 10, 100, 25);
  int clicks = 0;
  button.OnClick = [&] { ++clicks; };
  ShowForm();
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);  // as a driver in another process does
  EXPECT_EQ(clicks, 1);
  button.Click();
  EXPECT_EQ(clicks, 2);

  POINT centre = ToScreen(60, 22);
  SetCursorPos(centre.x, centre.y);
  PostMessageA(button.Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 12));
  PostMessageA(button.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(50, 12));
  EXPECT_TRUE(PumpUntil([&] { return clicks == 3; })) << clicks;
}

TEST_F(ButtonTest, ClickHandlerMayDestroyTheButton) {
  auto button = std::make_unique<TButton>(form, 7);
  button->SetBounds(10, 10, 100, 25);
  button->OnClick = [&] { button.reset(); };
  ShowForm();
  HWND window = button->Handle();
  SendMessageA(window, BM_CLICK, 0, 0);
  EXPECT_EQ(button, nullptr);
  EXPECT_FALSE(IsWindow(window));
}

// A button of a page that is not shown does not act on the one that is.
TEST_F(ButtonTest, DisabledOrHiddenButtonIsNotClicked) {
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden ? "hidden" : "disabled");
    TButton button(form, 7);
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    button.SetEnabled(hidden);
    button.SetVisible(!hidden);
    ShowForm();
    SendMessageA(button.Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(clicks, 0);
    button.Click();
    EXPECT_EQ(clicks, 1) << "the program itself still may";
  }
}

}  // namespace
}  // namespace vantrell
