#pragma once
// Shared bases of the control layer. Every control belongs to one form and has bounds (in the
// form's client pixels), visibility, an enabled state and a hint. TWinControl owns a window with
// a control ID chosen by its owner; TGraphicControl has no window: its form paints it and routes
// mouse input to it.
//
// Controls are not copyable. A form must be created before its controls; a control may be
// destroyed at any time (it leaves its form), and a form destroyed first leaves its controls
// detached (their setters keep the values and touch no window).

#include <windows.h>

#include <functional>
#include <string>

#include "core/util/handler.h"

namespace vantrell {

class TForm;

enum class TMouseButton { kLeft, kRight, kMiddle };

class TControl {
 public:
  TControl(const TControl&) = delete;
  TControl& operator=(const TControl&) = delete;
  virtual ~TControl() = default;

  // The form that holds the control (nullptr for a form, or once the form is gone).
  TForm* Form() const { return form_; }
  // The nearest enclosing control: the form for its controls, nullptr for a form.
  TControl* Parent() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int left) { SetBounds(left, top_, width_, height_); }
  void SetTop(int top) { SetBounds(left_, top, width_, height_); }
  void SetWidth(int width) { SetBounds(left_, top_, width, height_); }
  void SetHeight(int height) { SetBounds(left_, top_, width_, height); }
  void SetBounds(int left, int top, int width, int height);
  // Left, Top, Left + Width, Top + Height.
  RECT BoundsRect() const { return {left_, top_, left_ + width_, top_ + height_}; }

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  // "short|long", or one text for both (see GetLongHint).
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint) { hint_ = hint; }

 protected:
  explicit TControl(TForm* form) : form_(form) {}

  // Called after the stored value changed, with the bounds before the change.
  virtual void BoundsChanged(const RECT& old_bounds) = 0;
  virtual void VisibleChanged() = 0;
  virtual void EnabledChanged() = 0;

  // For a window that moved by itself (a form dragged by the user): stores without notifying.
  void StoreBounds(int left, int top, int width, int height);

 private:
  friend class TForm;

  TForm* form_;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool visible_ = true;
  bool enabled_ = true;
  std::string hint_;
};

// A control without a window of its own.
class TGraphicControl : public TControl {
 public:
  ~TGraphicControl() override;

  // The system cursor shown over the control (IDC_HAND...); nullptr: the form's arrow.
  LPCSTR Cursor() const { return cursor_; }
  void SetCursor(LPCSTR cursor) { cursor_ = cursor; }

  // Raised by the default mouse handling below; x and y are in the control's own pixels.
  Handler<void(TMouseButton, int x, int y)> OnMouseDown;
  Handler<void(TMouseButton, int x, int y)> OnMouseUp;

  // Marks the control's rectangle of the form for repainting (nothing while it is hidden).
  void Invalidate();

  // Hooks for the form. Paint draws at (0, 0) to (Width, Height), clipped to the control.
  // The control that took a button down gets the moves and the button up until the buttons
  // are released, also outside its bounds (coordinates then fall outside 0..Width/Height).
  virtual void Paint(HDC dc) = 0;
  virtual void MouseDown(TMouseButton button, int x, int y);
  virtual void MouseMove(int /*x*/, int /*y*/) {}
  virtual void MouseUp(TMouseButton button, int x, int y);
  virtual void MouseEnter() {}
  virtual void MouseLeave() {}
  // The press ended without a button up reaching the control (the form lost the mouse capture
  // to another window).
  virtual void MouseCaptureLost() {}

 protected:
  explicit TGraphicControl(TForm& form);

  void BoundsChanged(const RECT& old_bounds) override;
  void VisibleChanged() override;
  void EnabledChanged() override { Invalidate(); }

 private:
  LPCSTR cursor_ = nullptr;
};

// A control with a window. The form routes WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR* of a child to
// its object (Reflected); every message of the window itself passes through WndProc.
class TWinControl : public TControl {
 public:
  ~TWinControl() override;

  // The object behind a window of this thread made by the layer, or nullptr.
  static TWinControl* FromHandle(HWND window);

  // nullptr once the window is destroyed.
  HWND Handle() const { return handle_; }
  // The ID that GetDlgItem finds the control by (0 for a form).
  int ControlId() const { return id_; }

  // The window text.
  std::string Caption() const;
  void SetCaption(const std::string& caption);

  // Tab moves over controls in rising tab order (ties in creation order); the default is the
  // creation index among the form's windowed controls.
  int TabOrder() const { return tab_order_; }
  void SetTabOrder(int tab_order) { tab_order_ = tab_order; }
  bool TabStop() const { return tab_stop_; }
  void SetTabStop(bool tab_stop);

  // The window and its parents are visible and enabled.
  bool CanFocus() const;
  bool Focused() const;
  void SetFocus();

  // Sees every message of the window first; returning true ends its handling with `result`.
  Handler<bool(UINT message, WPARAM, LPARAM, LRESULT& result)> OnMessage;

  // Hooks for the form's keyboard handling.
  // Whether the control handles `vk` (Tab, Enter, Escape) itself instead of the form.
  virtual bool WantsKey(int vk) const;
  // Enter or Escape offered to every control in creation order until one takes it.
  virtual bool DialogKey(int /*vk*/) { return false; }
  // An accelerator character (Alt+key, or a key the focused control does not take).
  virtual bool DialogChar(char /*ch*/) { return false; }
  // Told to every control of the form when the focus moved to `focused` (nullptr: elsewhere).
  virtual void FocusChanged(TWinControl* /*focused*/) {}
  // A message of the form about this child (WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR*).
  virtual bool Reflected(UINT /*message*/, WPARAM, LPARAM, LRESULT& /*result*/) { return false; }

  // What kind of control this is, where the framework must know (the shipped programs carry no
  // run-time type information for dynamic_cast).
  virtual TForm* AsForm() { return nullptr; }
  virtual bool IsPushButton() const { return false; }

 protected:
  // `form` nullptr makes a top-level window (a form).
  TWinControl(TForm* form, int id);

  // Makes the window: a child of the form with the control ID, or a top-level window (then the
  // class must use the layer's window procedure, see TForm). Sends the form's font to a child.
  void CreateHandle(const char* class_name, DWORD style, DWORD ex_style);
  // Destroys the window now (no-op without one).
  void DestroyHandle();

  // Handles one message; the default passes it to the class's own procedure.
  virtual LRESULT WndProc(UINT message, WPARAM w_param, LPARAM l_param);
  LRESULT DefaultHandler(UINT message, WPARAM w_param, LPARAM l_param);
  // The window is gone (destroyed by its parent or by DestroyHandle).
  virtual void HandleDestroyed() {}

  void BoundsChanged(const RECT& old_bounds) override;
  void VisibleChanged() override;
  void EnabledChanged() override;

  static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM w_param, LPARAM l_param);

 private:
  friend class TForm;

  void Attach(HWND window);
  void Detach();
  void MoveFocusAway();

  HWND handle_ = nullptr;
  WNDPROC default_proc_ = nullptr;
  int id_;
  int tab_order_ = 0;
  int creation_index_ = 0;
  bool tab_stop_ = true;
};

}  // namespace vantrell
