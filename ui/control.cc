#include "ui/control.h"

#include <stdexcept>

#include "core/util/exceptions.h"
#include "ui/application.h"
#include "ui/form.h"

namespace vantrell {
namespace {

// The window property that links a window to its object.
constexpr const char* kControlProperty = "VantrellControl";

}  // namespace

// --- TControl

TControl* TControl::Parent() const { return form_; }

void TControl::SetBounds(int left, int top, int width, int height) {
  if (left == left_ && top == top_ && width == width_ && height == height_) return;
  RECT old_bounds = BoundsRect();
  StoreBounds(left, top, width, height);
  BoundsChanged(old_bounds);
}

void TControl::StoreBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  VisibleChanged();
}

void TControl::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  EnabledChanged();
}

// --- TGraphicControl

TGraphicControl::TGraphicControl(TForm& form) : TControl(&form) { form.AddGraphicControl(this); }

TGraphicControl::~TGraphicControl() {
  if (Form()) Form()->RemoveGraphicControl(this);
}

void TGraphicControl::Invalidate() {
  if (Form() && Visible()) Form()->InvalidateRect(BoundsRect());
}

void TGraphicControl::VisibleChanged() {
  if (Form()) Form()->InvalidateRect(BoundsRect());
}

void TGraphicControl::BoundsChanged(const RECT& old_bounds) {
  if (!Visible() || !Form()) return;
  Form()->InvalidateRect(old_bounds);
  Invalidate();
}

void TGraphicControl::MouseDown(TMouseButton button, int x, int y) {
  if (OnMouseDown) OnMouseDown(button, x, y);
}

void TGraphicControl::MouseUp(TMouseButton button, int x, int y) {
  if (OnMouseUp) OnMouseUp(button, x, y);
}

// --- TWinControl

TWinControl::TWinControl(TForm* form, int id) : TControl(form), id_(id) {
  if (form) form->AddWinControl(this);
}

TWinControl::~TWinControl() {
  if (Form()) Form()->RemoveWinControl(this);
  DestroyHandle();
}

TWinControl* TWinControl::FromHandle(HWND window) {
  // A property of another thread's window would name an object we cannot touch.
  if (!window || GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) return nullptr;
  return static_cast<TWinControl*>(GetPropA(window, kControlProperty));
}

void TWinControl::CreateHandle(const char* class_name, DWORD style, DWORD ex_style) {
  HWND parent = nullptr;
  HMENU menu = nullptr;
  if (Form()) {
    parent = Form()->Handle();
    menu = reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_));
    style |= WS_CHILD | WS_CLIPSIBLINGS;
    if (tab_stop_) style |= WS_TABSTOP;
    if (Visible()) style |= WS_VISIBLE;
    if (!Enabled()) style |= WS_DISABLED;
  }
  HWND window = CreateWindowExA(ex_style, class_name, "", style, Left(), Top(), Width(), Height(),
                                parent, menu, GetModuleHandleA(nullptr), this);
  if (!window) {
    throw Exception("Cannot create a window of class " + std::string(class_name) + " (error " +
                    std::to_string(GetLastError()) + ")");
  }
  // A form attached itself while the window was created (WM_NCCREATE).
  if (!handle_) Attach(window);
  if (Form()) SendMessageA(window, WM_SETFONT, reinterpret_cast<WPARAM>(Form()->FontHandle()), FALSE);
}

void TWinControl::Attach(HWND window) {
  handle_ = window;
  SetPropA(window, kControlProperty, this);
  WNDPROC current = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(window, GWLP_WNDPROC));
  if (current == StaticWndProc) {
    default_proc_ = DefWindowProcA;  // a class of our own
  } else {
    default_proc_ = current;  // a system class: subclass it
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(StaticWndProc));
  }
}

void TWinControl::Detach() {
  if (!handle_) return;
  RemovePropA(handle_, kControlProperty);
  if (default_proc_ != DefWindowProcA &&
      reinterpret_cast<WNDPROC>(GetWindowLongPtrA(handle_, GWLP_WNDPROC)) == StaticWndProc) {
    SetWindowLongPtrA(handle_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(default_proc_));
  }
  handle_ = nullptr;
}

void TWinControl::DestroyHandle() {
  if (!handle_) return;
  HWND window = handle_;
  if (Form()) {
    // A child leaves before its window goes, so nothing of its destruction reaches the object.
    Detach();
    DestroyWindow(window);
    HandleDestroyed();
  } else {
    DestroyWindow(window);  // WM_NCDESTROY detaches
  }
}

LRESULT CALLBACK TWinControl::StaticWndProc(HWND window, UINT message, WPARAM w_param,
                                            LPARAM l_param) {
  TWinControl* control = FromHandle(window);
  if (!control) {
    if (message != WM_NCCREATE) return DefWindowProcA(window, message, w_param, l_param);
    auto* create = reinterpret_cast<CREATESTRUCTA*>(l_param);
    control = static_cast<TWinControl*>(create->lpCreateParams);
    if (!control) return DefWindowProcA(window, message, w_param, l_param);
    control->Attach(window);
  }
  try {
    if (message == WM_NCDESTROY) {
      WNDPROC proc = control->default_proc_;
      control->Detach();
      control->HandleDestroyed();
      return CallWindowProcA(proc, window, message, w_param, l_param);
    }
    LRESULT result = 0;
    if (control->OnMessage && control->OnMessage(message, w_param, l_param, result)) return result;
    return control->WndProc(message, w_param, l_param);
  } catch (...) {
    // An exception must not cross the system's frames: report it as the framework does.
    TApplication::HandleCurrentException();
  }
  return 0;
}

LRESULT TWinControl::DefaultHandler(UINT message, WPARAM w_param, LPARAM l_param) {
  if (!handle_) return 0;
  return CallWindowProcA(default_proc_, handle_, message, w_param, l_param);
}

LRESULT TWinControl::WndProc(UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_SETFOCUS: {
      LRESULT result = DefaultHandler(message, w_param, l_param);
      TForm* form = Form() ? Form() : AsForm();
      if (form) form->FocusMoved(this);
      return result;
    }
    case WM_WINDOWPOSCHANGED: {
      // Keeps the stored bounds right when the window moves by other means (the user drags a form).
      RECT rect;
      if (IsIconic(handle_)) break;  // a minimised form keeps the bounds it had
      GetWindowRect(handle_, &rect);
      if (Form()) MapWindowPoints(nullptr, Form()->Handle(), reinterpret_cast<POINT*>(&rect), 2);
      StoreBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
      break;
    }
  }
  return DefaultHandler(message, w_param, l_param);
}

std::string TWinControl::Caption() const {
  if (!handle_) return {};
  int length = GetWindowTextLengthA(handle_);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  int copied = GetWindowTextA(handle_, text.data(), length + 1);
  text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
  return text;
}

void TWinControl::SetCaption(const std::string& caption) {
  if (handle_) SetWindowTextA(handle_, caption.c_str());
}

void TWinControl::SetTabStop(bool tab_stop) {
  tab_stop_ = tab_stop;
  if (!handle_ || !Form()) return;
  LONG_PTR style = GetWindowLongPtrA(handle_, GWL_STYLE);
  style = tab_stop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
  SetWindowLongPtrA(handle_, GWL_STYLE, style);
}

bool TWinControl::CanFocus() const {
  if (!handle_ || !IsWindowVisible(handle_) || !IsWindowEnabled(handle_)) return false;
  return !Form() || IsWindowEnabled(Form()->Handle());
}

bool TWinControl::Focused() const { return handle_ && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  // A form that is not shown yet gives the focus to this control when it is activated.
  if (Form()) Form()->SetActiveControl(this);
  if (CanFocus()) ::SetFocus(handle_);
}

bool TWinControl::WantsKey(int vk) const {
  UINT mask = 0;
  if (vk == VK_TAB) mask = DLGC_WANTTAB;
  if (vk == VK_RETURN || vk == VK_ESCAPE) mask = DLGC_WANTALLKEYS;
  if (!handle_ || mask == 0) return false;
  return (SendMessageA(handle_, WM_GETDLGCODE, 0, 0) & mask) != 0;
}

void TWinControl::MoveFocusAway() {
  HWND focus = GetFocus();
  if (!handle_ || !Form() || !focus) return;
  if (focus == handle_ || IsChild(handle_, focus)) ::SetFocus(Form()->Handle());
}

void TWinControl::BoundsChanged(const RECT&) {
  if (handle_) {
    SetWindowPos(handle_, nullptr, Left(), Top(), Width(), Height(), SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void TWinControl::VisibleChanged() {
  if (!handle_) return;
  if (!Visible()) MoveFocusAway();
  ShowWindow(handle_, Visible() ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::EnabledChanged() {
  if (!handle_) return;
  if (!Enabled()) MoveFocusAway();
  EnableWindow(handle_, Enabled());
}

}  // namespace vantrell
