#pragma once
// Helpers of the control layer's tests: a shown form with its application object, and input
// posted the way the system would deliver it.

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>

#include "ui/application.h"
#include "ui/form.h"

namespace vantrell::ui_test {

// Handles the messages of `app` for about `ms` milliseconds.
inline void SettleMessages(TApplication& app, DWORD ms) {
  DWORD start = GetTickCount();
  while (GetTickCount() - start < ms) {
    app.ProcessMessages();
    Sleep(5);
  }
}

// Puts the pointer on client point (x, y) of `window` and delivers a WM_MOUSEMOVE to the window
// under it, in that window's coordinates.
inline void MoveMouseOnto(TApplication& app, HWND window, int x, int y) {
  POINT screen = {x, y};
  ClientToScreen(window, &screen);
  SetCursorPos(screen.x, screen.y);
  SettleMessages(app, 60);
  HWND target = WindowFromPoint(screen);
  ASSERT_NE(target, nullptr);
  POINT local = screen;
  ScreenToClient(target, &local);
  PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(local.x, local.y));
  app.ProcessMessages();
}

// A form with the main window's client size, made the main form of its own application object.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    // The pointer starts away from the form, so that no earlier position reaches it.
    SetCursorPos(0, 0);
    form.SetClientSize(511, 302);
    form.SetCaption("Control layer test");
    app.SetMainForm(form);
  }

  void ShowForm() {
    form.Show();
    UpdateWindow(form.Handle());
    app.ProcessMessages();
  }

  // Handles messages until `done` holds; false after `timeout_ms` without it.
  bool PumpUntil(const std::function<bool()>& done, DWORD timeout_ms = 5000) {
    DWORD start = GetTickCount();
    for (;;) {
      app.ProcessMessages();
      if (done()) return true;
      if (GetTickCount() - start > timeout_ms) return false;
      Sleep(5);
    }
  }

  // Handles messages for about `ms` milliseconds (lets input from the display arrive).
  void Settle(DWORD ms = 60) { SettleMessages(app, ms); }

  POINT ToScreen(int x, int y) const {
    POINT point = {x, y};
    ClientToScreen(form.Handle(), &point);
    return point;
  }

  // Puts the pointer on client point (x, y) of the form and delivers a WM_MOUSEMOVE to the
  // window under it, in that window's coordinates.
  void MoveMouseTo(int x, int y) { MoveMouseOnto(app, form.Handle(), x, y); }

  // A key press delivered to the focused window (the form when nothing has the focus).
  void PressKey(int vk) {
    HWND target = GetFocus() ? GetFocus() : form.Handle();
    PostMessageA(target, WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    PostMessageA(target, WM_KEYUP, static_cast<WPARAM>(vk), 0xC0000001);
    app.ProcessMessages();
  }

  TApplication app;
  TForm form;
};

// Holds Shift down in this thread's keyboard state while it lives.
class ShiftHeld {
 public:
  ShiftHeld() { SetShift(0x80); }
  ~ShiftHeld() { SetShift(0); }
  ShiftHeld(const ShiftHeld&) = delete;
  ShiftHeld& operator=(const ShiftHeld&) = delete;

 private:
  static void SetShift(BYTE state) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_SHIFT] = keys[VK_LSHIFT] = state;
    SetKeyboardState(keys);
  }
};

inline std::string WindowText(HWND window) {
  char text[1024] = {};
  int length = GetWindowTextA(window, text, sizeof text);
  return std::string(text, length > 0 ? length : 0);
}

// Extent of `text` in `font`, measured apart from the control under test.
inline SIZE TextExtent(HFONT font, const std::string& text) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size;
}

// The height of a line of `font` (its character cell).
inline int LineHeight(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight;
}

// A window's rectangle in the client coordinates of `parent`.
inline RECT RectIn(HWND window, HWND parent) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

inline bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

inline std::string ToString(const RECT& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " +
         std::to_string(r.right) + ", " + std::to_string(r.bottom) + ")";
}

}  // namespace vantrell::ui_test
