#include "ui/form.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include "core/util/exceptions.h"
#include "core/util/stable_order.h"

#include "ui/application.h"

namespace vantrell {
namespace {

TMouseButton ButtonOf(UINT message) {
  switch (message) {
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
      return TMouseButton::kRight;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      return TMouseButton::kMiddle;
    default:
      return TMouseButton::kLeft;
  }
}

// Ends the paint in every case, also when a paint handler throws.
class PaintScope {
 public:
  explicit PaintScope(HWND window) : window_(window) { dc_ = BeginPaint(window, &paint_); }
  ~PaintScope() { EndPaint(window_, &paint_); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
  HDC Dc() const { return dc_; }
  const RECT& Area() const { return paint_.rcPaint; }

 private:
  HWND window_;
  PAINTSTRUCT paint_ = {};
  HDC dc_;
};

// Restores a device context saved with SaveDC in every case.
class SavedDc {
 public:
  explicit SavedDc(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {}
  ~SavedDc() { RestoreDC(dc_, saved_); }
  SavedDc(const SavedDc&) = delete;
  SavedDc& operator=(const SavedDc&) = delete;

 private:
  HDC dc_;
  int saved_;
};

}  // namespace

TForm::TForm(const std::string& class_name) : TWinControl(nullptr, 0) {
  static std::set<std::string> registered;
  if (!registered.count(class_name)) {
    WNDCLASSA window_class = {};
    window_class.style = CS_DBLCLKS;
    window_class.lpfnWndProc = StaticWndProc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hIcon = LoadIconA(nullptr, reinterpret_cast<LPCSTR>(IDI_APPLICATION));
    window_class.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
    window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    window_class.lpszClassName = class_name.c_str();
    if (!RegisterClassA(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
      throw Exception("Cannot register the window class " + class_name);
    }
    registered.insert(class_name);
  }
  SetVisible(false);
  StoreBounds(0, 0, 320, 240);
  CreateHandle(class_name.c_str(), WindowStyle(), 0);
}

TForm::~TForm() {
  OnDestroy = nullptr;
  if (TApplication* application = TApplication::Instance()) application->FormGone(this);
  for (TWinControl* control : win_controls_) control->form_ = nullptr;
  for (TGraphicControl* control : graphic_controls_) control->form_ = nullptr;
  win_controls_.clear();
  graphic_controls_.clear();
  DestroyHandle();
}

DWORD TForm::WindowStyle() const {
  if (border_style_ == TBorderStyle::kNone) return WS_POPUP | WS_CLIPCHILDREN;
  return WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
}

void TForm::SetBorderStyle(TBorderStyle style) {
  border_style_ = style;
  if (!Handle()) return;
  LONG_PTR kept = GetWindowLongPtrA(Handle(), GWL_STYLE) &
                  (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
  SetWindowLongPtrA(Handle(), GWL_STYLE, static_cast<LONG_PTR>(WindowStyle()) | kept);
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void TForm::SetClientSize(int width, int height) {
  RECT outer = {0, 0, width, height};
  AdjustWindowRectEx(&outer, WindowStyle(), FALSE, 0);
  SetBounds(Left(), Top(), outer.right - outer.left, outer.bottom - outer.top);
  // The frame the window really got may differ from the computed one (a wrapped caption).
  RECT client;
  if (Handle() && GetClientRect(Handle(), &client)) {
    int dx = width - client.right;
    int dy = height - client.bottom;
    if (dx || dy) SetBounds(Left(), Top(), Width() + dx, Height() + dy);
  }
}

int TForm::ClientWidth() const {
  RECT client = {};
  if (Handle()) GetClientRect(Handle(), &client);
  return client.right;
}

int TForm::ClientHeight() const {
  RECT client = {};
  if (Handle()) GetClientRect(Handle(), &client);
  return client.bottom;
}

void TForm::CenterOnScreen() {
  int left = (GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
  int top = (GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
  SetBounds(left, top, Width(), Height());
}

void TForm::VisibleChanged() {
  if (!Handle()) return;
  if (!Visible()) {
    ShowWindow(Handle(), SW_HIDE);
    return;
  }
  if (OnShow) {
    try {
      OnShow();
    } catch (const std::exception&) {
      TApplication::HandleCurrentException();
    }
  }
  if (!Handle() || !Visible()) return;  // the show handler closed the form
  if (center_on_show_) CenterOnScreen();
  ShowWindow(Handle(), SW_SHOWNORMAL);
}

void TForm::Close() {
  if (OnCloseQuery && !OnCloseQuery()) return;
  if (OnClose) OnClose();
  Hide();
  TApplication* application = TApplication::Instance();
  if (application && application->MainForm() == this) application->Terminate();
}

void TForm::Repaint() {
  if (Handle()) {
    RedrawWindow(Handle(), nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}

void TForm::InvalidateRect(const RECT& rect) {
  if (Handle()) ::InvalidateRect(Handle(), &rect, TRUE);
}

// --- controls

void TForm::AddWinControl(TWinControl* control) {
  if (control->id_ <= 0 || control->id_ > 0xFFFF) {
    throw EInvalidOperation("A control ID must lie between 1 and 65535, not " +
                                std::to_string(control->id_));
  }
  if (FindControl(control->id_)) {
    throw EInvalidOperation("The control ID " + std::to_string(control->id_) +
                                " is already used on this form");
  }
  control->creation_index_ = next_creation_index_++;
  control->tab_order_ = static_cast<int>(win_controls_.size());
  win_controls_.push_back(control);
}

void TForm::RemoveWinControl(TWinControl* control) {
  win_controls_.erase(std::remove(win_controls_.begin(), win_controls_.end(), control),
                      win_controls_.end());
  if (active_control_ == control) active_control_ = nullptr;
}

void TForm::AddGraphicControl(TGraphicControl* control) { graphic_controls_.push_back(control); }

void TForm::RemoveGraphicControl(TGraphicControl* control) {
  graphic_controls_.erase(std::remove(graphic_controls_.begin(), graphic_controls_.end(), control),
                          graphic_controls_.end());
  if (mouse_over_ == control) mouse_over_ = nullptr;
  if (mouse_capture_ == control) {
    mouse_capture_ = nullptr;
    if (GetCapture() == Handle()) ReleaseCapture();
  }
  if (control->Visible()) InvalidateRect(control->BoundsRect());
}

TWinControl* TForm::FindControl(int id) const {
  for (TWinControl* control : win_controls_) {
    if (control->id_ == id) return control;
  }
  return nullptr;
}

TWinControl* TForm::OwnControlOf(HWND window) const {
  for (; window && window != Handle(); window = GetParent(window)) {
    TWinControl* control = FromHandle(window);
    if (control && control->Form() == this) return control;
  }
  return nullptr;
}

TControl* TForm::ControlAt(POINT point) const {
  HWND child = ChildWindowFromPointEx(Handle(), point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  if (child && child != Handle()) {
    if (TWinControl* control = OwnControlOf(child)) return control;
  }
  return GraphicControlAt(point, false);
}

TGraphicControl* TForm::GraphicControlAt(POINT point, bool enabled_only) const {
  for (auto it = graphic_controls_.rbegin(); it != graphic_controls_.rend(); ++it) {
    TGraphicControl* control = *it;
    if (!control->Visible() || (enabled_only && !control->Enabled())) continue;
    RECT bounds = control->BoundsRect();
    if (PtInRect(&bounds, point)) return control;
  }
  return nullptr;
}

// --- focus and keyboard

std::vector<TWinControl*> TForm::TabList() const {
  const std::vector<TWinControl*>& controls = win_controls_;
  auto less = [&controls](size_t a, size_t b) { return controls[a]->tab_order_ < controls[b]->tab_order_; };
  std::vector<TWinControl*> list;
  list.reserve(controls.size());
  for (size_t i : StableOrder(controls.size(), less)) list.push_back(controls[i]);
  return list;
}

void TForm::SelectNext(bool forward) {
  std::vector<TWinControl*> list = TabList();
  int count = static_cast<int>(list.size());
  if (count == 0) return;
  TWinControl* current = OwnControlOf(GetFocus());
  auto found = std::find(list.begin(), list.end(), current);
  int start = found != list.end() ? static_cast<int>(found - list.begin()) : (forward ? -1 : count);
  for (int step = 1; step <= count; ++step) {
    int index = ((forward ? start + step : start - step) % count + count) % count;
    TWinControl* candidate = list[index];
    if (candidate->TabStop() && candidate->CanFocus()) {
      candidate->SetFocus();
      return;
    }
  }
}

void TForm::FocusMoved(TWinControl* focused) {
  TWinControl* control = focused == this ? nullptr : focused;
  if (control) active_control_ = control;
  for (size_t i = 0; i < win_controls_.size(); ++i) win_controls_[i]->FocusChanged(control);
}

bool TForm::StrayMouseButton(const MSG& message) {
  switch (message.message) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      POINT point = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
      ClientToScreen(message.hwnd, &point);
      const bool second_click = has_press_ && message.time - last_press_time_ < GetDoubleClickTime() &&
                                2 * std::abs(point.x - last_press_point_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                                2 * std::abs(point.y - last_press_point_.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
      const bool stray = page_changed_since_press_ && second_click;
      has_press_ = true;
      last_press_time_ = message.time;
      last_press_point_ = point;
      // A third click in the same quick row still belongs to the old page.
      page_changed_since_press_ = stray;
      dropping_release_ = stray;
      return stray;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!dropping_release_) return false;
      dropping_release_ = false;
      return true;
  }
  return false;
}

bool TForm::PreTranslateMessage(const MSG& message) {
  if (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST) return StrayMouseButton(message);
  switch (message.message) {
    case WM_KEYDOWN: {
      int vk = static_cast<int>(message.wParam);
      if (vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE) return false;
      TWinControl* target = OwnControlOf(message.hwnd);
      if (target && target->WantsKey(vk)) return false;
      if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
      if (vk == VK_TAB) {
        SelectNext(GetKeyState(VK_SHIFT) >= 0);
        return true;
      }
      if (GetKeyState(VK_SHIFT) < 0) return false;
      for (size_t i = 0; i < win_controls_.size(); ++i) {
        if (win_controls_[i]->DialogKey(vk)) return true;
      }
      return false;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
      char ch = static_cast<char>(message.wParam);
      if (static_cast<unsigned char>(ch) < 0x20) return false;
      if (message.message == WM_CHAR) {
        // A plain key is an accelerator only where the focused control takes no characters.
        TWinControl* target = OwnControlOf(message.hwnd);
        if (target && (SendMessageA(target->Handle(), WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS)) {
          return false;
        }
      }
      for (size_t i = 0; i < win_controls_.size(); ++i) {
        if (win_controls_[i]->DialogChar(ch)) return true;
      }
      return false;
    }
  }
  return false;
}

// --- painting and mouse

void TForm::Paint() {
  PaintScope paint(Handle());
  HDC dc = paint.Dc();
  SelectObject(dc, FontHandle());
  if (OnPaint) {
    SavedDc saved(dc);
    OnPaint(dc);
  }
  for (size_t i = 0; i < graphic_controls_.size(); ++i) {
    TGraphicControl* control = graphic_controls_[i];
    RECT bounds = control->BoundsRect();
    RECT overlap;
    if (!control->Visible() || !IntersectRect(&overlap, &bounds, &paint.Area())) continue;
    SavedDc saved(dc);
    IntersectClipRect(dc, bounds.left, bounds.top, bounds.right, bounds.bottom);
    SetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
    SelectObject(dc, FontHandle());
    control->Paint(dc);
  }
}

void TForm::RouteMouse(UINT message, WPARAM w_param, LPARAM l_param) {
  POINT point = {GET_X_LPARAM(l_param), GET_Y_LPARAM(l_param)};
  switch (message) {
    case WM_MOUSEMOVE: {
      if (!tracking_leave_) {
        TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE, Handle(), 0};
        tracking_leave_ = TrackMouseEvent(&track) != FALSE;
      }
      TGraphicControl* over = GraphicControlAt(point, true);
      if (over != mouse_over_) {
        TGraphicControl* left = mouse_over_;
        mouse_over_ = over;
        if (left) left->MouseLeave();
        if (over && mouse_over_ == over) over->MouseEnter();
      }
      TGraphicControl* target = mouse_capture_ ? mouse_capture_ : mouse_over_;
      if (target) target->MouseMove(point.x - target->Left(), point.y - target->Top());
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK: {
      TGraphicControl* target = mouse_capture_ ? mouse_capture_ : GraphicControlAt(point, true);
      if (!target) return;
      if (!mouse_capture_) {
        mouse_capture_ = target;
        SetCapture(Handle());
      }
      target->MouseDown(ButtonOf(message), point.x - target->Left(), point.y - target->Top());
      return;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
      TGraphicControl* target = mouse_capture_ ? mouse_capture_ : GraphicControlAt(point, true);
      if (mouse_capture_ && !(w_param & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) {
        mouse_capture_ = nullptr;
        if (GetCapture() == Handle()) ReleaseCapture();
      }
      if (target) target->MouseUp(ButtonOf(message), point.x - target->Left(), point.y - target->Top());
      return;
    }
  }
}

void TForm::MouseLeft() {
  tracking_leave_ = false;
  if (TGraphicControl* left = mouse_over_) {
    mouse_over_ = nullptr;
    left->MouseLeave();
  }
}

LRESULT TForm::WndProc(UINT message, WPARAM w_param, LPARAM l_param) {
  switch (message) {
    case WM_CLOSE:
      Close();
      return 0;
    case WM_DESTROY: {
      if (OnDestroy) OnDestroy();
      TApplication* application = TApplication::Instance();
      if (application && application->MainForm() == this) application->Terminate();
      break;
    }
    case WM_PAINT:
      Paint();
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(w_param) != WA_INACTIVE && !HIWORD(w_param)) {
        // Back to the control that had the focus, else the first one in tab order.
        if (active_control_ && active_control_->CanFocus()) {
          ::SetFocus(active_control_->Handle());
        } else {
          ::SetFocus(Handle());
          SelectNext(true);
        }
        if (OnActivate) OnActivate();
        return 0;
      }
      break;
    case WM_COMMAND:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_NOTIFY: {
      HWND child = message == WM_NOTIFY ? reinterpret_cast<NMHDR*>(l_param)->hwndFrom
                                        : reinterpret_cast<HWND>(l_param);
      TWinControl* control = child ? FromHandle(child) : nullptr;
      LRESULT result = 0;
      if (control && control->Form() == this && control->Reflected(message, w_param, l_param, result)) {
        return result;
      }
      break;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      RouteMouse(message, w_param, l_param);
      break;
    case WM_MOUSELEAVE:
      MouseLeft();
      break;
    case WM_CAPTURECHANGED:
      // Our own release clears mouse_capture_ first; anything else interrupts a press.
      if (TGraphicControl* pressed = mouse_capture_) {
        mouse_capture_ = nullptr;
        pressed->MouseCaptureLost();
      }
      break;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(w_param) == Handle() && LOWORD(l_param) == HTCLIENT) {
        POINT point;
        GetCursorPos(&point);
        ScreenToClient(Handle(), &point);
        TGraphicControl* control = GraphicControlAt(point, true);
        if (control && control->Cursor()) {
          ::SetCursor(LoadCursorA(nullptr, control->Cursor()));
          return TRUE;
        }
      }
      break;
  }
  return TWinControl::WndProc(message, w_param, l_param);
}

}  // namespace vantrell
