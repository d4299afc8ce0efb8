#pragma once
// A top-level window: fixed client size, single border, system menu and minimise box, centred
// on the screen when shown, with the font "MS Sans Serif" (height -11) that every child
// gets. It paints its windowless controls over whatever OnPaint drew and routes the mouse to
// them; it moves the focus with Tab and gives Enter and Escape to its buttons (see
// PreTranslateMessage).

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui/control.h"
#include "ui/font.h"
#include "core/util/handler.h"

namespace vantrell {

enum class TBorderStyle {
  kSingle,  // caption, system menu, minimise box; not resizable
  kNone,    // a bare popup window
};

class TForm : public TWinControl {
 public:
  // `class_name` is the window class that other processes find the window by.
  explicit TForm(const std::string& class_name = "TVantrellForm");
  // Destroys the window without raising OnDestroy (the owner may be half gone by then): an
  // owner whose OnDestroy must run calls DestroyHandle first. Controls still alive are detached.
  ~TForm() override;

  TForm* AsForm() override { return this; }

  // Outer bounds follow so that the client area is exactly `width` × `height`.
  void SetClientSize(int width, int height);
  int ClientWidth() const;
  int ClientHeight() const;
  TBorderStyle BorderStyle() const { return border_style_; }
  void SetBorderStyle(TBorderStyle style);
  // Centres the window on the screen now.
  void CenterOnScreen();
  // Whether the form centres itself each time it is shown (the default) or stays where its
  // bounds put it.
  bool CenterOnShow() const { return center_on_show_; }
  void SetCenterOnShow(bool center) { center_on_show_ = center; }

  const TFont& Font() const { return font_; }
  HFONT FontHandle() const { return font_.Handle(); }

  // Runs OnCloseQuery (false keeps the form open), OnClose, hides the form and, for the main
  // form of the running application, ends its message loop.
  void Close();
  // Destroys the window now, raising OnDestroy (children are destroyed with it).
  void Destroy() { DestroyHandle(); }

  // Paints the invalid parts at once (before returning).
  void Repaint();
  // Marks `rect` (client pixels) for repainting.
  void InvalidateRect(const RECT& rect);

  // The control that has or last had the focus; focus goes back to it when the form is activated
  // (the first in tab order when there is none).
  TWinControl* ActiveControl() const { return active_control_; }
  // Moves the focus to the next (or previous) focusable control in tab order.
  void SelectNext(bool forward);
  // The windowed control with `id`, or nullptr.
  TWinControl* FindControl(int id) const;
  // The topmost control at `point` (client pixels): windowed children first (visible, also
  // disabled ones), then windowless ones in reverse creation order. nullptr: none.
  TControl* ControlAt(POINT point) const;

  // The form's input rules for a message taken from the queue for this form or one of its
  // children, before it is dispatched: Tab and Shift+Tab move the focus, Enter and Escape go to
  // DialogKey, accelerator characters to DialogChar, unless the focused control wants the key;
  // the second click of a double-click whose first click changed the page is dropped (see
  // PageChanged). Returns true when the message was used and must not be dispatched.
  bool PreTranslateMessage(const MSG& message);

  // The controls shown were replaced by another page's. A press that follows the press before
  // this within the system's double-click time and rectangle is the second half of a
  // double-click meant for the old page: it and its release are dropped.
  void PageChanged() { page_changed_since_press_ = has_press_; }

  Handler<void(HDC)> OnPaint;     // before the windowless controls are painted
  Handler<void()> OnShow;         // each time the form becomes visible
  Handler<void()> OnActivate;     // the form became the active window
  Handler<bool()> OnCloseQuery;   // false refuses the close
  Handler<void()> OnClose;        // the form is closing (before it hides)
  Handler<void()> OnDestroy;      // the window is being destroyed

 protected:
  LRESULT WndProc(UINT message, WPARAM w_param, LPARAM l_param) override;
  // Showing runs OnShow first (an exception from it is reported, and the form is shown all
  // the same), then shows and activates the window.
  void VisibleChanged() override;

 private:
  friend class TWinControl;
  friend class TGraphicControl;

  // Registration by the controls' constructors and destructors.
  void AddWinControl(TWinControl* control);
  void RemoveWinControl(TWinControl* control);
  void AddGraphicControl(TGraphicControl* control);
  void RemoveGraphicControl(TGraphicControl* control);
  void SetActiveControl(TWinControl* control) { active_control_ = control; }
  void FocusMoved(TWinControl* focused);

  DWORD WindowStyle() const;
  void Paint();
  TGraphicControl* GraphicControlAt(POINT point, bool enabled_only) const;
  void RouteMouse(UINT message, WPARAM w_param, LPARAM l_param);
  void MouseLeft();
  std::vector<TWinControl*> TabList() const;
  TWinControl* OwnControlOf(HWND window) const;
  bool StrayMouseButton(const MSG& message);

  TFont font_;
  TBorderStyle border_style_ = TBorderStyle::kSingle;
  bool center_on_show_ = true;
  std::vector<TWinControl*> win_controls_;          // creation order
  std::vector<TGraphicControl*> graphic_controls_;  // creation order = painting order
  int next_creation_index_ = 0;
  TWinControl* active_control_ = nullptr;
  TGraphicControl* mouse_capture_ = nullptr;
  TGraphicControl* mouse_over_ = nullptr;
  bool tracking_leave_ = false;
  // The last press of a mouse button taken from the queue, for PageChanged.
  bool has_press_ = false;
  DWORD last_press_time_ = 0;
  POINT last_press_point_ = {};  // screen pixels
  bool page_changed_since_press_ = false;
  bool dropping_release_ = false;
};

}  // namespace vantrell
