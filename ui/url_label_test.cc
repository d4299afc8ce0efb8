#include "ui/url_label.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A link whose target is a batch file that leaves a marker file when the shell opens it, so a
// test sees whether a click opened the target.
class URLLabelTest : public FormTest {
 protected:
  URLLabelTest() : link(form) {
    link.SetLeft(120);
    link.SetTop(7);
    link.SetTransparent(true);
    link.SetCaption("Product 1.0");
    NewTarget();
  }
  ~URLLabelTest() override { RemoveTarget(); }

  // A batch file of its own and its marker (an earlier case's opening may still be on its way).
  void NewTarget() {
    RemoveTarget();
    static int count = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string base = std::string(temp) + "vantrell-link-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(++count);
    script = base + ".bat";
    marker = base + ".opened";
    std::ofstream(script) << "@echo opened> \"" << marker << "\"\r\n";
    link.SetURL(script);
  }
  void RemoveTarget() {
    if (!script.empty()) DeleteFileA(script.c_str());
    if (!marker.empty()) DeleteFileA(marker.c_str());
  }

  // Posts a mouse message to the form at client point (x, y) and handles it.
  void Mouse(UINT message, int x, int y) {
    WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : message == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
    PostMessageA(form.Handle(), message, keys, MAKELPARAM(x, y));
    app.ProcessMessages();
  }

  // Whether the target was opened within `ms` (the shell starts it in another process).
  bool Opened(DWORD ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      if (FileExists(marker)) return true;
      Settle(50);
    }
    return FileExists(marker);
  }

  TURLLabel link;
  std::string script, marker;
};

TEST_F(URLLabelTest, StartsAsABlueUnderlinedLinkWithTheHandPointer) {
  TURLLabel fresh(form);
  EXPECT_EQ(fresh.Caption(), "Click me!");
  EXPECT_EQ(fresh.Font().Color(), RGB(0, 0, 255));
  EXPECT_EQ(fresh.ColorNormal(), RGB(0, 0, 255));
  EXPECT_EQ(fresh.ColorMoveOver(), RGB(0, 0, 255));
  EXPECT_EQ(fresh.ColorClick(), RGB(255, 0, 0));
  EXPECT_EQ(fresh.Font().Style(), static_cast<unsigned>(kFontUnderline));
  EXPECT_EQ(fresh.Font().Name(), "Courier New");
  EXPECT_EQ(fresh.Cursor(), IDC_HAND);
  EXPECT_FALSE(fresh.URL().empty());
  EXPECT_FALSE(fresh.Pressed());
}

TEST_F(URLLabelTest, ClicksThatOpenTheTarget) {
  struct Case {
    const char* name;
    UINT down, up;
    bool release_on_the_edge;  // at x = Width, y = Height of the label
    bool empty_url;
  };
  const Case cases[] = {
      {"left click", WM_LBUTTONDOWN, WM_LBUTTONUP, false, false},
      {"right click", WM_RBUTTONDOWN, WM_RBUTTONUP, false, false},
      {"released on the right and bottom edge", WM_LBUTTONDOWN, WM_LBUTTONUP, true, false},
      {"empty address opens the caption", WM_LBUTTONDOWN, WM_LBUTTONUP, false, true},
  };
  ShowForm();
  for (const Case& c : cases) {
    NewTarget();
    if (c.empty_url) {
      link.SetURL("");
      link.SetCaption(script);
    }
    int x = link.Left() + 2, y = link.Top() + 2;
    Mouse(c.down, x, y);
    EXPECT_TRUE(link.Pressed()) << c.name;
    EXPECT_EQ(link.Font().Color(), RGB(255, 0, 0)) << c.name << ": red while held down";
    if (c.release_on_the_edge) {
      x = link.Left() + link.Width();
      y = link.Top() + link.Height();
    }
    Mouse(c.up, x, y);
    EXPECT_FALSE(link.Pressed()) << c.name;
    EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255)) << c.name;
    EXPECT_TRUE(Opened(10000)) << c.name;
  }
}

TEST_F(URLLabelTest, PressMoveOffAndReleaseOpensNothing) {
  ShowForm();
  std::string seen;
  link.OnMouseDown = [&](TMouseButton, int, int) { seen += "down "; };
  link.OnMouseUp = [&](TMouseButton, int, int) { seen += "up "; };
  int x = link.Left() + 2, y = link.Top() + 2;
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(255, 0, 0));
  // Off the label: blue again; back on it while still held: red.
  Mouse(WM_MOUSEMOVE, x, link.Top() + link.Height() + 30);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  Mouse(WM_MOUSEMOVE, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(255, 0, 0));
  Mouse(WM_MOUSEMOVE, link.Left() + link.Width() + 40, y);
  Mouse(WM_LBUTTONUP, link.Left() + link.Width() + 40, y);
  EXPECT_FALSE(link.Pressed());
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  EXPECT_FALSE(Opened(1500)) << "a release off the label opened the target";
  EXPECT_EQ(seen, "") << "the label's own mouse events are replaced";
}

TEST_F(URLLabelTest, PressInterruptedByALostCaptureEndsAndOpensNothing) {
  ShowForm();
  int x = link.Left() + 2, y = link.Top() + 2;
  Mouse(WM_LBUTTONDOWN, x, y);
  ASSERT_TRUE(link.Pressed());
  ReleaseCapture();  // another window took the mouse
  app.ProcessMessages();
  EXPECT_FALSE(link.Pressed());
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  Mouse(WM_LBUTTONUP, x, y);
  EXPECT_FALSE(Opened(1500)) << "the release after a lost press opened the target";
}

TEST_F(URLLabelTest, ReleaseWithoutAPressOpensNothing) {
  ShowForm();
  Mouse(WM_LBUTTONUP, link.Left() + 2, link.Top() + 2);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  EXPECT_FALSE(Opened(1500));
}

TEST_F(URLLabelTest, ColoursFollowTheProperties) {
  link.SetColorNormal(RGB(0, 128, 0));
  link.SetColorMoveOver(RGB(0, 0, 128));
  link.SetColorClick(RGB(128, 0, 0));
  link.SetURL("");  // the caption "Product 1.0" opens nothing
  ShowForm();
  int x = link.Left() + 2, y = link.Top() + 2;
  Mouse(WM_MOUSEMOVE, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 128)) << "pointer over the label";
  Mouse(WM_LBUTTONDOWN, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(128, 0, 0));
  Mouse(WM_LBUTTONUP, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 128)) << "released over it";
  Mouse(WM_MOUSEMOVE, x, 200);
  EXPECT_EQ(link.Font().Color(), RGB(0, 128, 0)) << "pointer gone";
}

}  // namespace
}  // namespace vantrell
