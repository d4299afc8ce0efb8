#include "ui/application.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/util/exceptions.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

TEST(HintText, LongAndShortParts) {
  struct Case {
    const char* name;
    const char* hint;
    const char* long_part;
    const char* short_part;
  };
  const Case cases[] = {
      {"no bar", "Install the product", "Install the product", "Install the product"},
      {"short and long", "Install|Installs everything", "Installs everything", "Install"},
      {"only the first bar splits", "a|b|c", "b|c", "a"},
      {"bar at the end", "short|", "", "short"},
      {"bar at the start", "|long", "long", ""},
      {"empty", "", "", ""},
      {"line break kept", "Mirelda\rhttp://x", "Mirelda\rhttp://x", "Mirelda\rhttp://x"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetLongHint(c.hint), c.long_part) << c.name;
    EXPECT_EQ(GetShortHint(c.hint), c.short_part) << c.name;
  }
}

TEST(ExceptionMessageText, PeriodAfterCharactersAboveThePeriod) {
  struct Case {
    const char* name;
    std::string message;
    std::string shown;
  };
  const Case cases[] = {
      {"letter", "File not found", "File not found."},
      {"digit", "error 5", "error 5."},
      {"slash is above the period", "C:/", "C:/."},
      {"period kept single", "Done.", "Done."},
      {"exclamation is below", "Stop!", "Stop!"},
      {"closing bracket is below", "(x)", "(x)"},
      {"blank is below", "text ", "text "},
      {"line break is below", "text\r", "text\r"},
      {"comma is below", "a,", "a,"},
      {"hyphen is below", "a-", "a-"},
      {"ANSI letter above 127", "caf\xE9", "caf\xE9."},
      {"empty stays empty", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExceptionMessageText(c.message), c.shown) << c.name;
}

TEST(Accelerator, CharacterAfterSingleAmpersand) {
  struct Case {
    const char* caption;
    char accelerator;
  };
  const Case cases[] = {
      {"&Install", 'I'},     {"Read&me", 'm'}, {"No accelerator", 0}, {"Fish && Chips", 0},
      {"Fish && &Chips", 'C'}, {"Ends with &", 0}, {"", 0},           {"&&&x", 'x'},
  };
  for (const Case& c : cases) EXPECT_EQ(AcceleratorOf(c.caption), c.accelerator) << c.caption;
  EXPECT_TRUE(IsAccelerator('i', "&Install"));
  EXPECT_TRUE(IsAccelerator('I', "&install"));
  EXPECT_FALSE(IsAccelerator('n', "&Install"));
  EXPECT_FALSE(IsAccelerator('&', "Fish && Chips"));
}

TEST(Application, OnlyOneAtATime) {
  TApplication app;
  EXPECT_EQ(TApplication::Instance(), &app);
  EXPECT_THROW(TApplication second, EInvalidOperation);
  EXPECT_EQ(TApplication::Instance(), &app);
}

TEST(Application, TitleStartsAsProgramName) {
  TApplication app;
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string name = path;
  name = name.substr(name.find_last_of('\\') + 1);
  name = name.substr(0, name.rfind('.'));
  EXPECT_EQ(app.Title(), name);
  app.SetTitle("Mirelda Vantrell");
  EXPECT_EQ(app.Title(), "Mirelda Vantrell");
}

// --- the message loop

class RunTest : public FormTest {
 protected:
  static constexpr UINT kAct = WM_APP + 1;
  static constexpr UINT_PTR kWatchdog = 77;

  RunTest() {
    form.OnClose = [this] { events.push_back("close"); };
    form.OnDestroy = [this] { events.push_back("destroy"); };
    form.OnMessage = [this](UINT message, WPARAM w_param, LPARAM, LRESULT&) {
      if (message == kAct && act) {
        act();
        return true;
      }
      if (message == WM_TIMER && w_param == kWatchdog) {
        timed_out = true;
        app.Terminate();
        return true;
      }
      return false;
    };
  }

  // Runs the loop with a watchdog that ends it if nothing else does within ten seconds.
  void RunWithWatchdog() {
    SetTimer(form.Handle(), kWatchdog, 10000, nullptr);
    app.Run();
    EXPECT_FALSE(timed_out) << "the loop did not end by itself";
  }

  std::vector<std::string> events;
  std::function<void()> act;
  bool timed_out = false;
};

TEST_F(RunTest, CloseEndsRunThenTheWindowIsDestroyed) {
  ShowForm();
  HWND window = form.Handle();
  act = [this] {
    form.Close();
    events.push_back("after close");
  };
  PostMessageA(window, kAct, 0, 0);
  RunWithWatchdog();
  EXPECT_EQ(events, (std::vector<std::string>{"close", "after close", "destroy"}));
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(form.Handle(), nullptr);
}

TEST_F(RunTest, CloseBoxMessageEndsRun) {
  ShowForm();
  PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
  RunWithWatchdog();
  EXPECT_EQ(events, (std::vector<std::string>{"close", "destroy"}));
}

TEST_F(RunTest, RefusedCloseKeepsTheLoopRunning) {
  ShowForm();
  int queries = 0;
  form.OnCloseQuery = [&] { return ++queries > 1; };
  act = [this] {
    EXPECT_TRUE(IsWindowVisible(form.Handle())) << "the refused close hid the form";
    PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
  };
  PostMessageA(form.Handle(), WM_CLOSE, 0, 0);
  PostMessageA(form.Handle(), kAct, 0, 0);
  RunWithWatchdog();
  EXPECT_EQ(queries, 2);
  EXPECT_EQ(events, (std::vector<std::string>{"close", "destroy"}));
}

TEST_F(RunTest, DestroyedMainWindowEndsRunWithOneOnDestroy) {
  ShowForm();
  act = [this] { DestroyWindow(form.Handle()); };
  PostMessageA(form.Handle(), kAct, 0, 0);
  RunWithWatchdog();
  EXPECT_EQ(events, (std::vector<std::string>{"destroy"}));
}

TEST_F(RunTest, TerminateBeforeRunEndsItAtOnce) {
  ShowForm();
  app.Terminate();
  RunWithWatchdog();
  EXPECT_EQ(events, (std::vector<std::string>{"destroy"}));
}

TEST_F(RunTest, ClosingAnotherFormDoesNotEndTheLoop) {
  ShowForm();
  TForm other;
  other.Show();
  act = [&] {
    EXPECT_FALSE(IsWindowVisible(other.Handle()));
    form.Close();
  };
  PostMessageA(other.Handle(), WM_CLOSE, 0, 0);
  PostMessageA(form.Handle(), kAct, 0, 0);
  RunWithWatchdog();
  EXPECT_EQ(events, (std::vector<std::string>{"close", "destroy"}));
}

// --- hints

class HintTest : public FormTest {
 protected:
  static constexpr int kInstall = 10, kReadme = 11, kBare = 12, kDisabled = 13, kHidden = 14;

  HintTest()
      : install(form, kInstall), readme(form, kReadme), bare(form, kBare),
        disabled(form, kDisabled), hidden(form, kHidden), hinted_label(form), bare_label(form) {
    install.SetBounds(49, 126, 200, 29);
    install.SetHint("Install|Installs Mirelda Product 1.0");
    readme.SetBounds(49, 161, 200, 29);
    readme.SetHint("Shows the readme file");
    bare.SetBounds(49, 196, 200, 29);
    disabled.SetBounds(49, 231, 200, 29);
    disabled.SetHint("Not possible now");
    disabled.SetEnabled(false);
    hidden.SetBounds(300, 231, 100, 29);
    hidden.SetHint("Hidden button");
    hidden.Hide();
    hinted_label.SetBounds(300, 20, 100, 20);
    hinted_label.SetCaption("www.example.com");
    hinted_label.SetHint("Example\rhttp://www.example.com/");
    bare_label.SetBounds(300, 60, 100, 20);
    bare_label.SetCaption("Plain label");
    app.OnHint = [this] { hints.push_back(app.Hint()); };
    ShowForm();
  }

  TButton install, readme, bare, disabled, hidden;
  TLabel hinted_label, bare_label;
  std::vector<std::string> hints;
};

TEST_F(HintTest, HintOfTheControlUnderTheMouse) {
  struct Case {
    const char* name;
    int x, y;
    const char* hint;
  };
  const Case cases[] = {
      {"button with short and long hint", 149, 140, "Installs Mirelda Product 1.0"},
      {"button with one hint", 149, 175, "Shows the readme file"},
      {"button without hint", 149, 210, ""},
      {"disabled button", 149, 245, "Not possible now"},
      {"empty space", 450, 150, ""},
      {"place of a hidden button", 350, 245, ""},
      {"windowless label", 320, 30, "Example\rhttp://www.example.com/"},
      {"label without hint", 320, 70, ""},
      {"back on a button", 149, 140, "Installs Mirelda Product 1.0"},
  };
  for (const Case& c : cases) {
    MoveMouseTo(c.x, c.y);
    EXPECT_EQ(app.Hint(), c.hint) << c.name;
  }
}

TEST_F(HintTest, NearestParentWithAHint) {
  form.SetHint("Form|The whole form");
  MoveMouseTo(149, 210);
  EXPECT_EQ(app.Hint(), "The whole form") << "button without hint";
  MoveMouseTo(320, 70);
  EXPECT_EQ(app.Hint(), "The whole form") << "label without hint";
  MoveMouseTo(149, 175);
  EXPECT_EQ(app.Hint(), "Shows the readme file") << "a control's own hint comes first";
}

TEST_F(HintTest, OnHintRaisedOnEachChange) {
  MoveMouseTo(450, 150);
  hints.clear();
  MoveMouseTo(149, 140);
  MoveMouseTo(150, 141);  // same button: no change
  MoveMouseTo(149, 175);
  MoveMouseTo(450, 150);
  EXPECT_EQ(hints, (std::vector<std::string>{"Installs Mirelda Product 1.0",
                                             "Shows the readme file", ""}));
}

TEST_F(HintTest, ControlHiddenUnderARestingPointerLosesItsHint) {
  MoveMouseTo(149, 140);
  ASSERT_EQ(app.Hint(), "Installs Mirelda Product 1.0");
  install.Hide();
  // The loop looks again when it has nothing else to do.
  SetTimer(form.Handle(), 1, 50, nullptr);
  form.OnMessage = [this](UINT message, WPARAM, LPARAM, LRESULT&) {
    if (message == WM_TIMER) app.Terminate();
    return false;
  };
  app.Run();
  EXPECT_EQ(app.Hint(), "");
}

// --- the error box

// Watches for message boxes of this thread from another thread, notes their caption and text,
// and closes them.
class BoxWatcher {
 public:
  BoxWatcher() : thread_id_(GetCurrentThreadId()), thread_([this] { Watch(); }) {}
  ~BoxWatcher() { Stop(); }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  struct Box {
    std::string caption;
    std::string text;
    bool error_icon = false;
  };
  // Stops watching; returns the boxes seen.
  std::vector<Box> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return boxes_;
  }

 private:
  static BOOL CALLBACK Found(HWND window, LPARAM context) {
    char name[32] = {};
    GetClassNameA(window, name, sizeof name);
    if (std::string(name) == "#32770" && IsWindowVisible(window)) {
      *reinterpret_cast<HWND*>(context) = window;
      return FALSE;
    }
    return TRUE;
  }

  void Watch() {
    while (!stop_) {
      HWND box = nullptr;
      EnumThreadWindows(thread_id_, Found, reinterpret_cast<LPARAM>(&box));
      if (!box) {
        Sleep(10);
        continue;
      }
      Box seen;
      seen.caption = ui_test::WindowText(box);
      seen.text = ui_test::WindowText(GetDlgItem(box, 0xFFFF));
      HICON error_icon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_ERROR));
      for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0)) == error_icon) {
          seen.error_icon = true;
        }
      }
      boxes_.push_back(seen);
      PostMessageA(box, WM_COMMAND, IDOK, 0);
      while (IsWindow(box) && !stop_) Sleep(10);
    }
  }

  DWORD thread_id_;
  std::atomic<bool> stop_{false};
  std::vector<Box> boxes_;
  std::thread thread_;
};

TEST(ShowException, ErrorBoxWithTitleAndMessage) {
  TApplication app;
  app.SetTitle("Mirelda Product 1.0 Setup");
  BoxWatcher watcher;
  app.ShowException(EInOutError("File not found"));
  std::vector<BoxWatcher::Box> boxes = watcher.Stop();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Mirelda Product 1.0 Setup");
  EXPECT_EQ(boxes[0].text, "File not found.");
  EXPECT_TRUE(boxes[0].error_icon);
}

TEST(ShowException, SilentAbortShowsNothing) {
  TApplication app;
  BoxWatcher watcher;
  // A shown box would block here until the watcher closes it, and be counted.
  app.ShowException(EAbort());
  EXPECT_TRUE(watcher.Stop().empty());
}

class HandlerErrorTest : public FormTest {
 protected:
  HandlerErrorTest() : button(form, 20) {
    app.SetTitle("Handler errors");
    button.SetBounds(10, 10, 100, 25);
    ShowForm();
  }
  TButton button;
};

TEST_F(HandlerErrorTest, ErrorInAClickHandlerIsShownAndTheLoopGoesOn) {
  int clicks = 0;
  button.OnClick = [&] {
    if (++clicks == 1) throw EInOutError("Read beyond end of file");
  };
  BoxWatcher watcher;
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);
  SendMessageA(button.Handle(), BM_CLICK, 0, 0);
  std::vector<BoxWatcher::Box> boxes = watcher.Stop();
  EXPECT_EQ(clicks, 2);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Handler errors");
  EXPECT_EQ(boxes[0].text, "Read beyond end of file.");
}

// What reaches the box from a handler: the engine's errors and the standard library's with their
// text, anything else as an unknown error, and a silent abort not at all.
TEST_F(HandlerErrorTest, EachKindOfErrorInAHandlerIsReportedAsItsKind) {
  struct Case {
    std::function<void()> raise;
    const char* text;  // nullptr: no box
  };
  const Case cases[] = {
      {[] { throw EInOutError("Disk full"); }, "Disk full."},
      {[] { throw std::bad_alloc(); }, "std::bad_alloc."},
      {[] { throw 42; }, "Unknown error."},
      {[] { throw EAbort(); }, nullptr},
  };
  for (const Case& c : cases) {
    button.OnClick = c.raise;
    BoxWatcher watcher;
    SendMessageA(button.Handle(), BM_CLICK, 0, 0);
    std::vector<BoxWatcher::Box> boxes = watcher.Stop();
    if (!c.text) {
      EXPECT_TRUE(boxes.empty());
      continue;
    }
    ASSERT_EQ(boxes.size(), 1u) << c.text;
    EXPECT_EQ(boxes[0].text, c.text);
  }
}

TEST_F(HandlerErrorTest, ErrorInAShowHandlerIsShownAndTheFormIsShown) {
  TForm other;
  other.OnShow = [] { throw Exception("The header file cannot be extracted"); };
  BoxWatcher watcher;
  other.Show();
  std::vector<BoxWatcher::Box> boxes = watcher.Stop();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The header file cannot be extracted.");
  EXPECT_TRUE(IsWindowVisible(other.Handle()));
}

TEST_F(HandlerErrorTest, ErrorInAKeyHandlerIsShown) {
  button.SetDefault(true);
  button.OnClick = [] { throw Exception("Enter failed"); };
  BoxWatcher watcher;
  PressKey(VK_RETURN);
  std::vector<BoxWatcher::Box> boxes = watcher.Stop();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Enter failed.");
}

}  // namespace
}  // namespace vantrell
