/*
 * Checks TForm and its controls against real windows: styles, focus, capture, update rectangles
 * and pixels are asked of Windows and compared with what the objects report. The fixtures build on
 * FormTest, whose `form` a test fills with controls before ShowForm makes it visible. Characters
 * and mouse events are posted and pumped through `app`, so that they take the way of queued input,
 * while the double-click test hands made-up messages straight to PreTranslateMessage. Click
 * handlers and a recording control log what arrived as text, and the tests compare these logs.
 */
#include "ui/form.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include "core/util/exceptions.h"
#include <string>
#include <vector>

#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/image.h"
#include "ui/label.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;
using ui_test::RectIn;
using ui_test::SameRect;
using ui_test::ToString;
using ui_test::WindowText;

TEST_F(FormTest, WindowOfTheMainWindowKind) {
  ShowForm();
  RECT client;
  GetClientRect(form.Handle(), &client);
  EXPECT_EQ(client.right, 511);
  EXPECT_EQ(client.bottom, 302);
  EXPECT_EQ(form.ClientWidth(), 511);
  EXPECT_EQ(form.ClientHeight(), 302);
  EXPECT_EQ(WindowText(form.Handle()), "Control layer test");
  EXPECT_EQ(form.Caption(), "Control layer test");

  LONG style = GetWindowLongA(form.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a plain bit test would also pass for a
  // window with a border and no caption.
  EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME) << "the border must not be resizable";
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
}

TEST_F(FormTest, CentredOnTheScreenWhenShown) {
  // Starts from the screen's corner, so that a centred position can only come from showing the
  // form.
  form.SetBounds(0, 0, form.Width(), form.Height());
  ShowForm();
  RECT window;
  GetWindowRect(form.Handle(), &window);
  int screen_width = GetSystemMetrics(SM_CXSCREEN);
  int screen_height = GetSystemMetrics(SM_CYSCREEN);
  // left + right is twice the window's centre, which compares with the whole width without
  // halving. The tolerance takes up an odd pixel: on a screen 1920 wide, a window 517 wide at 701
  // ends at 1218, and the sum is 1919.
  EXPECT_LE(std::abs((window.left + window.right) - screen_width), 1) << ToString(window);
  EXPECT_LE(std::abs((window.top + window.bottom) - screen_height), 1) << ToString(window);
  EXPECT_EQ(form.Left(), window.left);
  EXPECT_EQ(form.Width(), window.right - window.left) << "Width is the outer width";
  EXPECT_EQ(form.Height(), window.bottom - window.top) << "Height is the outer height";
}

TEST_F(FormTest, EveryChildGetsTheFormFont) {
  TButton button(form, 1);
  TCheckBox check(form, 2);
  for (HWND child : {button.Handle(), check.Handle()}) {
    // WM_GETFONT answers with the handle the control uses, so equality means the children share
    // the form's own font object and not a copy that looks the same.
    HFONT font = reinterpret_cast<HFONT>(SendMessageA(child, WM_GETFONT, 0, 0));
    EXPECT_EQ(font, form.FontHandle());
  }
  LOGFONTA described = {};
  ASSERT_TRUE(GetObjectA(form.FontHandle(), sizeof described, &described));
  EXPECT_EQ(described.lfHeight, -11);
  EXPECT_STREQ(described.lfFaceName, "MS Sans Serif");
}

TEST_F(FormTest, ControlIdsFoundWithGetDlgItem) {
  TButton install(form, 101);
  TCheckBox detail(form, 102);
  auto rows = std::make_unique<TButton>(form, 300);
  EXPECT_EQ(GetDlgItem(form.Handle(), 101), install.Handle());
  EXPECT_EQ(GetDlgItem(form.Handle(), 102), detail.Handle());
  EXPECT_EQ(GetDlgCtrlID(install.Handle()), 101);
  EXPECT_EQ(form.FindControl(102), &detail);
  rows.reset();
  EXPECT_EQ(GetDlgItem(form.Handle(), 300), nullptr) << "a destroyed control leaves its window";
  EXPECT_EQ(form.FindControl(300), nullptr);
}

TEST_F(FormTest, ControlIdsMustBeUniqueAndPositive) {
  TButton first(form, 5);
  EXPECT_THROW(TButton(form, 5), EInvalidOperation);
  EXPECT_THROW(TButton(form, 0), EInvalidOperation);
  EXPECT_THROW(TCheckBox(form, -3), EInvalidOperation);
  // A constructor that threw over the taken id must neither replace the first button in the form's
  // list nor remove it.
  EXPECT_EQ(form.FindControl(5), &first);
  TButton again(form, 6);  // the failed ones left nothing behind
  EXPECT_EQ(GetDlgItem(form.Handle(), 6), again.Handle());
}

// The second half of a double-click whose first half changed the page is dropped, with its
// release; a click apart in time or place, or without a page change, is a click.
TEST_F(FormTest, SecondHalfOfADoubleClickAfterAPageChangeIsDropped) {
  TButton button(form, 1);
  button.SetBounds(10, 10, 200, 30);
  ShowForm();
  const DWORD quick = GetDoubleClickTime() / 2;
  // A click this far to the side is outside the double-click rectangle. With a system width of 4,
  // for example, the second press is at x 58 instead of 50.
  const int away = GetSystemMetrics(SM_CXDOUBLECLK) + 4;
  // Calls the input rules directly with a chosen time stamp, so no test has to wait. The message's
  // own screen point stays zero; the place of the click is in the client coordinates of the button
  // alone.
  auto deliver = [&](UINT kind, DWORD time, int x) {
    MSG message = {button.Handle(), kind, 0, MAKELPARAM(x, 15), time, {}};
    return form.PreTranslateMessage(message);
  };
  struct Case {
    const char* name;
    bool page_changed;
    DWORD after;  // ms after the first press
    int dx;
    bool dropped;
  };
  const Case cases[] = {
      {"double-click across a page change", true, quick, 0, true},
      {"double-click on one page", false, quick, 0, false},
      {"second click after the double-click time", true, GetDoubleClickTime() + 1, 0, false},
      {"second click away from the first", true, quick, away, false},
  };
  DWORD time = 100000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With a double-click time of 500 ms the cases start 5000 ms apart, so the first press of one
    // cannot pair with the last press of another.
    time += 10 * GetDoubleClickTime();  // nothing of the case before
    EXPECT_FALSE(deliver(WM_LBUTTONDOWN, time, 50));
    EXPECT_FALSE(deliver(WM_LBUTTONUP, time + 1, 50));
    if (c.page_changed) form.PageChanged();
    EXPECT_EQ(deliver(WM_LBUTTONDOWN, time + c.after, 50 + c.dx), c.dropped);
    // The release must share the fate of its press: a release let through alone, or a press
    // without its release, would leave the button with half a click.
    EXPECT_EQ(deliver(WM_LBUTTONUP, time + c.after + 1, 50 + c.dx), c.dropped);
  }
  // A triple click across a page change: the third belongs to the old page as well.
  time += 10 * GetDoubleClickTime();
  deliver(WM_LBUTTONDOWN, time, 50);
  deliver(WM_LBUTTONUP, time + 1, 50);
  form.PageChanged();
  // With a double-click time of 500 ms the presses come at 0, 125 and 250 ms. Dropping the second
  // must not use up the page change, or the third would click on the new page.
  EXPECT_TRUE(deliver(WM_LBUTTONDOWN, time + quick / 2, 50));
  EXPECT_TRUE(deliver(WM_LBUTTONUP, time + quick / 2 + 1, 50));
  EXPECT_TRUE(deliver(WM_LBUTTONDOWN, time + quick, 50));
}

TEST_F(FormTest, ControlsOutlivingTheirFormAreDetached) {
  auto early = std::make_unique<TForm>();
  TButton button(*early, 1);
  TLabel label(*early);
  // The form goes first while both controls live on. Their later destructors run without a form
  // too, so the form must have cleared their pointers to it.
  early.reset();
  EXPECT_EQ(button.Handle(), nullptr);
  EXPECT_EQ(button.Form(), nullptr);
  // Without a window the setters have just the stored values to change, and these must still read
  // back.
  button.SetCaption("x");
  button.SetBounds(1, 2, 3, 4);
  label.SetCaption("still usable");
  EXPECT_EQ(button.Left(), 1);
}

// --- keyboard

class KeyboardTest : public FormTest {
 protected:
  KeyboardTest()
      : ok(form, 1), other(form, 2), cancel(form, 3), check(form, 4), label(form) {
    ok.SetBounds(10, 10, 100, 25);
    ok.SetCaption("OK");
    ok.SetDefault(true);
    other.SetBounds(10, 40, 100, 25);
    other.SetCaption("Other");
    cancel.SetBounds(10, 70, 100, 25);
    cancel.SetCaption("Cancel");
    cancel.SetCancel(true);
    check.SetBounds(10, 100, 100, 17);
    check.SetCaption("Check");
    label.SetBounds(150, 10, 100, 20);
    label.SetCaption("A label between the controls");
    // The trailing space separates the entries, so the string shows the order and number of
    // clicks: two different buttons give "other ok ".
    ok.OnClick = [this] { clicks += "ok "; };
    other.OnClick = [this] { clicks += "other "; };
    cancel.OnClick = [this] { clicks += "cancel "; };
  }

  // Members are constructed in the order declared, which makes ok, other, cancel, check the
  // creation order. Tests that set no tab order rely on it, so reordering these lines changes
  // where Tab goes.
  TButton ok, other, cancel;
  TCheckBox check;
  TLabel label;
  std::string clicks;
};

TEST_F(KeyboardTest, EnterAndEscape) {
  struct Case {
    const char* name;
    TWinControl* focus;
    int vk;
    bool hide_ok;
    bool disable_ok;
    bool hide_cancel;
    // The whole expected log; an empty string means that no button may be clicked.
    const char* clicks;
  };
  const Case cases[] = {
      {"enter on the check box clicks the default", &check, VK_RETURN, false, false, false, "ok "},
      {"enter on the default clicks it", &ok, VK_RETURN, false, false, false, "ok "},
      {"enter on another button clicks that one", &other, VK_RETURN, false, false, false,
       "other "},
      {"hidden default is not clicked", &check, VK_RETURN, true, false, false, ""},
      {"disabled default is not clicked", &check, VK_RETURN, false, true, false, ""},
      {"escape clicks the cancel button", &check, VK_ESCAPE, false, false, false, "cancel "},
      {"escape from another button", &other, VK_ESCAPE, false, false, false, "cancel "},
      {"hidden cancel button is not clicked", &check, VK_ESCAPE, false, false, true, ""},
  };
  ShowForm();
  for (const Case& c : cases) {
    ok.SetVisible(!c.hide_ok);
    ok.SetEnabled(!c.disable_ok);
    cancel.SetVisible(!c.hide_cancel);
    // The focus is set after the buttons are hidden or disabled, so that these changes cannot move
    // it away again before the key is pressed.
    c.focus->SetFocus();
    ASSERT_TRUE(c.focus->Focused()) << c.name;
    clicks.clear();
    PressKey(c.vk);
    EXPECT_EQ(clicks, c.clicks) << c.name;
    ok.Show();
    ok.SetEnabled(true);
    cancel.Show();
  }
}

TEST_F(KeyboardTest, FocusedButtonLooksLikeTheDefault) {
  ShowForm();
  auto is_default = [](const TButton& button) {
    // The button type is a number in the low bits, not a set of flags: BS_DEFPUSHBUTTON is 1 and
    // BS_AUTOCHECKBOX is 3, so testing the bit alone would take a check box for a default button.
    return (GetWindowLongA(button.Handle(), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  };
  check.SetFocus();
  EXPECT_TRUE(is_default(ok));
  EXPECT_FALSE(is_default(other));
  other.SetFocus();
  EXPECT_FALSE(is_default(ok));
  EXPECT_TRUE(is_default(other));
  // Going back to the check box must return the default look to `ok`, which the focused button had
  // only borrowed.
  check.SetFocus();
  EXPECT_TRUE(is_default(ok));
  EXPECT_FALSE(is_default(other));
}

TEST_F(KeyboardTest, DefaultCanMoveToAnotherButton) {
  ShowForm();
  // A focused button takes Enter for itself, so the focus has to be on something else for the
  // default to be used.
  check.SetFocus();
  ok.SetDefault(false);
  other.SetDefault(true);
  PressKey(VK_RETURN);
  EXPECT_EQ(clicks, "other ");
}

TEST_F(KeyboardTest, FirstControlInTabOrderHasTheFocusWhenShown) {
  // The button created second is put ahead of the others, so that creation order alone would give
  // the wrong answer.
  other.SetTabOrder(-1);
  ShowForm();
  EXPECT_TRUE(PumpUntil([&] { return other.Focused(); })) << "focus on " << GetFocus();
}

TEST_F(KeyboardTest, ControlFocusedBeforeShowKeepsTheFocus) {
  // The check box is last in the tab order; the focus can end there only if the form remembers it
  // from before it was visible.
  check.SetFocus();
  ShowForm();
  EXPECT_TRUE(PumpUntil([&] { return check.Focused(); }));
}

TEST_F(KeyboardTest, TabFollowsTabOrderOverVisibleEnabledControls) {
  // Tab order: check 0, cancel 1 (hidden), other 2, ok 3 (disabled), tail 4.
  TButton tail(form, 9);
  tail.SetBounds(10, 130, 100, 25);
  check.SetTabOrder(0);
  cancel.SetTabOrder(1);
  other.SetTabOrder(2);
  ok.SetTabOrder(3);
  tail.SetTabOrder(4);
  cancel.Hide();
  ok.SetEnabled(false);
  ShowForm();
  check.SetFocus();

  std::vector<TWinControl*> forward;
  // Three steps for three reachable controls: the last one wraps from `tail` round to `check`,
  // where the backward walk then starts.
  for (int i = 0; i < 3; ++i) {
    PressKey(VK_TAB);
    forward.push_back(TWinControl::FromHandle(GetFocus()));
  }
  EXPECT_EQ(forward, (std::vector<TWinControl*>{&other, &tail, &check}));

  std::vector<TWinControl*> backward;
  {
    // The braces around this end the Shift state with the object, so that it does not reach into
    // whatever follows.
    ui_test::ShiftHeld shift;
    for (int i = 0; i < 3; ++i) {
      PressKey(VK_TAB);
      backward.push_back(TWinControl::FromHandle(GetFocus()));
    }
  }
  EXPECT_EQ(backward, (std::vector<TWinControl*>{&tail, &other, &check}));
  EXPECT_EQ(clicks, "") << "Tab clicks nothing";
}

TEST_F(KeyboardTest, ControlWithoutTabStopIsPassedOver) {
  ShowForm();
  ok.SetFocus();
  other.SetTabStop(false);
  PressKey(VK_TAB);
  EXPECT_TRUE(cancel.Focused());
}

TEST_F(KeyboardTest, HidingTheFocusedControlLeavesTheFocusWithTheForm) {
  ShowForm();
  other.SetFocus();
  other.Hide();
  // The keys below are handled from here: with the form itself focused, no button claims Enter and
  // Tab has no control to start from.
  EXPECT_EQ(GetFocus(), form.Handle());
  PressKey(VK_RETURN);
  EXPECT_EQ(clicks, "ok ") << "Enter on the form clicks the default";
  PressKey(VK_TAB);
  EXPECT_TRUE(ok.Focused()) << "Tab from the form goes to the first control";
}

TEST_F(KeyboardTest, DisablingTheFocusedControlLeavesTheFocusWithTheForm) {
  ShowForm();
  other.SetFocus();
  other.SetEnabled(false);
  EXPECT_EQ(GetFocus(), form.Handle());
}

TEST_F(KeyboardTest, AcceleratorsClickButtonsAndToggleCheckBoxes) {
  ok.SetCaption("&Install");
  other.SetCaption("Read&me");
  check.SetCaption("&Details");
  int check_clicks = 0;
  check.OnClick = [&] { ++check_clicks; };
  ShowForm();
  ok.SetFocus();

  // Alt with a character arrives as WM_SYSCHAR. It is posted, not sent, because accelerators are
  // recognised in messages taken from the queue, before they are dispatched.
  PostMessageA(GetFocus(), WM_SYSCHAR, 'm', 0);
  app.ProcessMessages();
  EXPECT_EQ(clicks, "other ") << "Alt+M";
  EXPECT_TRUE(other.Focused());

  // A plain character without Alt works here because the focus is on `other`, moved there by
  // Alt+M; a control that wants characters would keep it.
  PostMessageA(GetFocus(), WM_CHAR, 'I', 0);
  app.ProcessMessages();
  EXPECT_EQ(clicks, "other ok ") << "I on a button, which takes no characters";

  // The lower-case d matches the D of "&Details": case does not count.
  PostMessageA(GetFocus(), WM_SYSCHAR, 'd', 0);
  app.ProcessMessages();
  EXPECT_TRUE(check.Checked());
  EXPECT_EQ(check_clicks, 1);

  ok.Hide();
  PostMessageA(GetFocus(), WM_SYSCHAR, 'i', 0);
  app.ProcessMessages();
  EXPECT_EQ(clicks, "other ok ") << "a hidden button's accelerator does nothing";
}

// --- windowless controls: painting, invalidation, mouse

// Paints nothing, notes the mouse events it is given.
class Recorder : public TGraphicControl {
 public:
  explicit Recorder(TForm& form) : TGraphicControl(form) {}
  void Paint(HDC) override {}
  void MouseDown(TMouseButton button, int x, int y) override {
    Note("down", button, x, y);
    // The base class raises OnMouseDown; without this call the event would be logged but the
    // handler not run.
    TGraphicControl::MouseDown(button, x, y);
  }
  void MouseMove(int x, int y) override { Note("move", TMouseButton::kLeft, x, y); }
  void MouseUp(TMouseButton button, int x, int y) override { Note("up", button, x, y); }
  void MouseEnter() override { events.push_back("enter"); }
  void MouseLeave() override { events.push_back("leave"); }

  std::vector<std::string> events;

  // The button events alone.
  std::vector<std::string> Clicks() const {
    std::vector<std::string> clicks;
    for (const std::string& event : events) {
      // rfind with position 0 can match only at the start, so this is a prefix test; it takes
      // "down right 59,14" as well as "down 10,5".
      if (event.rfind("down", 0) == 0 || event.rfind("up", 0) == 0) clicks.push_back(event);
    }
    return clicks;
  }

 private:
  // Writes entries such as "move 10,5" or "down right 59,14"; the left button is not named. An
  // entry equal to the last is left out, so two identical presses with no other event between them
  // count as one.
  void Note(const char* what, TMouseButton button, int x, int y) {
    std::string text = what;
    if (button == TMouseButton::kRight) text += " right";
    text += " " + std::to_string(x) + "," + std::to_string(y);
    // The display may report the pointer where the test put it once more.
    if (events.empty() || events.back() != text) events.push_back(text);
  }
};

class WindowlessTest : public FormTest {
 protected:
  // Puts the pointer at (x, y) as well, so that the system's own tracking agrees.
  void Post(UINT message, WPARAM keys, int x, int y) {
    POINT screen = ToScreen(x, y);
    SetCursorPos(screen.x, screen.y);
    Settle();
    // Windowless controls have no window to post to: the form gets the message in its client
    // coordinates and finds the control itself.
    PostMessageA(form.Handle(), message, keys, MAKELPARAM(x, y));
    app.ProcessMessages();
  }
};

TEST_F(WindowlessTest, ButtonDownCapturesTheMouseUntilReleased) {
  Recorder link(form);
  link.SetBounds(100, 50, 60, 15);
  int raised = 0;
  link.OnMouseDown = [&](TMouseButton, int, int) { ++raised; };
  ShowForm();

  Post(WM_MOUSEMOVE, 0, 110, 55);
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 110, 55);
  EXPECT_EQ(GetCapture(), form.Handle());
  // The point is far outside the control, yet the capture brings the move to it, relative to its
  // corner: 300 - 100 and 200 - 50 give "move 200,150". The pointer has still left, hence the
  // "leave" before the release.
  Post(WM_MOUSEMOVE, MK_LBUTTON, 300, 200);
  Post(WM_LBUTTONUP, 0, 300, 200);
  EXPECT_EQ(GetCapture(), nullptr);
  Post(WM_MOUSEMOVE, 0, 160, 65);  // the right and bottom edges are outside
  Post(WM_RBUTTONDOWN, MK_RBUTTON, 160, 65);
  Post(WM_MOUSEMOVE, 0, 159, 64);
  Post(WM_RBUTTONDOWN, MK_RBUTTON, 159, 64);
  Post(WM_RBUTTONUP, 0, 159, 64);

  std::vector<std::string> moves, others;
  for (const std::string& event : link.events) {
    // Moves are compared apart from the other events because the display may repeat them; their
    // place among the presses is therefore not checked.
    bool move = event.rfind("move", 0) == 0;
    // The display may repeat a move where the pointer already is.
    if (move && std::find(moves.begin(), moves.end(), event) != moves.end()) continue;
    (move ? moves : others).push_back(event);
  }
  EXPECT_EQ(others, (std::vector<std::string>{"enter", "down 10,5", "leave", "up 200,150", "enter",
                                              "down right 59,14", "up right 59,14"}));
  EXPECT_EQ(moves, (std::vector<std::string>{"move 10,5", "move 200,150", "move 59,14"}))
      << "moves over the control, and the captured one outside it";
  EXPECT_EQ(raised, 2) << "OnMouseDown of the default handling";
}

TEST_F(WindowlessTest, TopmostVisibleEnabledControlGetsTheMouse) {
  // Creation order is stacking order, so `over` lies on `under`, and `hidden` and `disabled` come
  // above both.
  Recorder under(form), over(form), hidden(form), disabled(form);
  under.SetBounds(10, 10, 100, 100);
  over.SetBounds(50, 50, 100, 100);
  hidden.SetBounds(10, 10, 30, 30);
  hidden.Hide();
  disabled.SetBounds(120, 10, 30, 30);
  disabled.SetEnabled(false);
  ShowForm();
  // In both `under` (10 to 109) and `over` (50 to 149); the later one gets it, as 60 - 50 = 10 in
  // each direction.
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 60, 60);
  Post(WM_LBUTTONUP, 0, 60, 60);
  // The hidden control covers this point but is passed over, so `under` gets it, again at 10,10.
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
  Post(WM_LBUTTONUP, 0, 20, 20);
  // Only the disabled control is here: `under` ends at x 109 and `over` begins at y 50. Nobody
  // gets the press.
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 130, 20);
  Post(WM_LBUTTONUP, 0, 130, 20);
  EXPECT_EQ(over.Clicks(), (std::vector<std::string>{"down 10,10", "up 10,10"}));
  EXPECT_EQ(under.Clicks(), (std::vector<std::string>{"down 10,10", "up 10,10"}));
  EXPECT_TRUE(hidden.events.empty());
  EXPECT_TRUE(disabled.events.empty());
}

TEST_F(WindowlessTest, DestroyedControlGetsNothingMore) {
  auto link = std::make_unique<Recorder>(form);
  link->SetBounds(10, 10, 50, 20);
  ShowForm();
  Post(WM_LBUTTONDOWN, MK_LBUTTON, 20, 20);
  // Destroyed while it holds the capture and is under the pointer. The form keeps plain pointers
  // for both, and one left behind would send the next move to a dead object.
  link.reset();
  EXPECT_EQ(GetCapture(), nullptr);
  Post(WM_MOUSEMOVE, MK_LBUTTON, 25, 20);
  Post(WM_LBUTTONUP, 0, 25, 20);  // must not reach the destroyed control
}

TEST_F(WindowlessTest, OnlyTheChangedRectangleIsRepainted) {
  TLabel label(form);
  label.SetBounds(100, 100, 0, 0);
  label.SetCaption("abc");
  TLabel other(form);
  other.SetBounds(300, 200, 0, 0);
  other.SetCaption("unchanged");
  ShowForm();

  auto update_after = [&](const std::function<void()>& change) {
    // Empties the update region first, so that what is read afterwards comes from the change
    // alone. No messages are processed in between, as a repaint would empty it again.
    ValidateRect(form.Handle(), nullptr);
    change();
    RECT update = {};
    GetUpdateRect(form.Handle(), &update, FALSE);
    return update;
  };
  RECT before = label.BoundsRect();
  RECT update = update_after([&] { label.SetCaption("abcdef"); });
  RECT after = label.BoundsRect();
  RECT expected;
  // Old and new place both need painting. GetUpdateRect reports the bounding box of the region, so
  // this holds whether the two were invalidated together or one by one.
  UnionRect(&expected, &before, &after);
  EXPECT_TRUE(SameRect(update, expected)) << ToString(update) << " vs " << ToString(expected);

  before = label.BoundsRect();
  update = update_after([&] { label.SetLeft(150); });
  after = label.BoundsRect();
  UnionRect(&expected, &before, &after);
  EXPECT_TRUE(SameRect(update, expected)) << "moved: " << ToString(update);

  update = update_after([&] { label.SetFontColor(RGB(255, 0, 0)); });
  EXPECT_TRUE(SameRect(update, label.BoundsRect())) << "colour: " << ToString(update);

  // Hiding keeps the bounds, and the area must be repainted to show what lay beneath.
  update = update_after([&] { label.Hide(); });
  EXPECT_TRUE(SameRect(update, label.BoundsRect())) << "hidden: " << ToString(update);

  update = update_after([&] { label.SetCaption("hidden change"); });
  EXPECT_TRUE(IsRectEmpty(&update)) << "a hidden label's change: " << ToString(update);
}

// Reads pixels of the form's client area.
class PaintTest : public FormTest {
 protected:
  static constexpr COLORREF kRed = RGB(255, 0, 0);
  static constexpr COLORREF kBlue = RGB(0, 0, 255);
  static constexpr COLORREF kGreen = RGB(0, 255, 0);

  PaintTest() {
    form.OnPaint = [this](HDC dc) {
      painted_before_controls = true;
      RECT client;
      GetClientRect(form.Handle(), &client);
      HBRUSH brush = CreateSolidBrush(kRed);
      FillRect(dc, &client, brush);
      // The brush belongs to this handler, which runs at each painting; without the deletion every
      // repaint would leak one.
      DeleteObject(brush);
    };
  }

  COLORREF Pixel(int x, int y) {
    HDC dc = GetDC(form.Handle());
    COLORREF color = GetPixel(dc, x, y);
    ReleaseDC(form.Handle(), dc);
    return color;
  }

  // How many pixels of `rect` have `color`.
  int Count(const RECT& rect, COLORREF color) {
    HDC dc = GetDC(form.Handle());
    int count = 0;
    for (int y = rect.top; y < rect.bottom; ++y) {
      // The comparison adds 1 or 0. Right and bottom are excluded, as in RECTs generally.
      for (int x = rect.left; x < rect.right; ++x) count += GetPixel(dc, x, y) == color;
    }
    ReleaseDC(form.Handle(), dc);
    return count;
  }

  // Says only that OnPaint ran; that it ran before the controls shows in the pixels.
  bool painted_before_controls = false;
};

TEST_F(PaintTest, LabelsPaintOverTheFormPainting) {
  TLabel transparent(form), opaque(form), hidden(form);
  for (TLabel* label : {&transparent, &opaque, &hidden}) {
    label->SetCaption("MMMM WWWW");
    label->SetFontColor(kBlue);
  }
  // The zero size does not stay: the label fits itself to its caption, and BoundsRect gives the
  // real size below.
  transparent.SetBounds(10, 10, 0, 0);
  transparent.SetTransparent(true);
  opaque.SetBounds(10, 40, 0, 0);
  hidden.SetBounds(10, 70, 0, 0);
  hidden.SetColor(kGreen);
  hidden.Hide();
  ShowForm();
  ASSERT_TRUE(painted_before_controls);

  EXPECT_EQ(Pixel(400, 250), kRed);
  RECT t = transparent.BoundsRect();
  // A low threshold instead of an exact number, since how many pixels get the pure colour depends
  // on how the text is rendered.
  EXPECT_GT(Count(t, kBlue), 10) << "text of the transparent label";
  EXPECT_GT(Count(t, kRed), 10) << "the form's painting shows through";
  RECT o = opaque.BoundsRect();
  EXPECT_GT(Count(o, kBlue), 10) << "text of the opaque label";
  EXPECT_EQ(Count(o, kRed), 0) << "an opaque label covers the form's painting";
  EXPECT_GT(Count(o, GetSysColor(COLOR_BTNFACE)), 10);
  EXPECT_EQ(Count(hidden.BoundsRect(), kGreen), 0) << "hidden labels are not painted";
}

TEST_F(PaintTest, LaterControlsPaintOverEarlierOnes) {
  TLabel below(form), above(form);
  below.SetBounds(10, 10, 0, 0);
  // Automatic sizing must be off before the 40 × 20 size is set, or the label would fit itself to
  // its empty caption.
  below.SetAutoSize(false);
  below.SetBounds(10, 10, 40, 20);
  below.SetColor(kGreen);
  above.SetAutoSize(false);
  above.SetBounds(30, 10, 40, 20);
  above.SetColor(kBlue);
  ShowForm();
  // The labels cover x 10 to 49 and 30 to 69: x 35 is in both, x 15 in the earlier one alone.
  EXPECT_EQ(Pixel(35, 15), kBlue);
  EXPECT_EQ(Pixel(15, 15), kGreen);
}

TEST_F(PaintTest, IconDrawnWithItsMaskOverTheFormPainting) {
  // A 32 × 32 green icon whose right half is transparent.
  std::vector<BYTE> and_bits(32 * 4), xor_bits(32 * 32 * 4);
  for (int y = 0; y < 32; ++y) {
    // A mask row is 32 bits, so 4 bytes; bytes 2 and 3 are the pixels 16 to 31, and a set bit
    // keeps the background.
    and_bits[y * 4 + 2] = and_bits[y * 4 + 3] = 0xFF;
    for (int x = 0; x < 32; ++x) {
      BYTE* pixel = &xor_bits[(y * 32 + x) * 4];
      // The right half must be black: where the mask keeps the background, the colour is combined
      // with it by XOR, and only zero leaves it unchanged.
      pixel[1] = x < 16 ? 0xFF : 0;  // blue, green, red, unused
    }
  }
  HBITMAP mask = CreateBitmap(32, 32, 1, 1, and_bits.data());
  HBITMAP color = CreateBitmap(32, 32, 1, 32, xor_bits.data());
  ICONINFO info = {TRUE, 0, 0, mask, color};
  TIcon icon(CreateIconIndirect(&info));
  // CreateIconIndirect copies both bitmaps, so they remain the test's to delete, and the icon does
  // not need them.
  DeleteObject(mask);
  DeleteObject(color);
  ASSERT_NE(icon.Get(), nullptr);

  TImage image(form);
  image.SetBounds(473, 7, 32, 32);
  image.SetIcon(icon.Get());
  ShowForm();
  // 480 - 473 = 7 is in the green half, 500 - 473 = 27 in the transparent one.
  EXPECT_EQ(Pixel(480, 20), kGreen);
  EXPECT_EQ(Pixel(500, 20), kRed) << "transparent part";
  // The green half ends at 473 + 16 = 489, and its 512 pixels must match exactly, which also rules
  // out a shifted or scaled icon.
  RECT left = {473, 7, 489, 39};
  EXPECT_EQ(Count(left, kGreen), 16 * 32);
}

}  // namespace
}  // namespace vantrell
