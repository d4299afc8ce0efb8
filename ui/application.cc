/*
 * Pumps the thread's window messages and, from the mouse moves passing through, keeps the hint of
 * the control under the pointer current. Run and ProcessMessages both feed HandleMessage, which
 * updates the mouse state, offers key and mouse input to the owning form, and then translates and
 * dispatches what the form did not take. A standard exception thrown while a message is handled
 * goes to the error box, and the loop continues. Ending takes two steps: Terminate posts WM_QUIT,
 * and terminated_ turns true when HandleMessage receives it. The static error functions find the
 * living object through g_application.
 */
#include "ui/application.h"

#include <windowsx.h>
#include <commctrl.h>

#include <utility>


#include "core/util/exceptions.h"
#include "ui/common_controls.h"
#include "ui/form.h"
#include "ui/program_file.h"

namespace vantrell {
namespace {

TApplication* g_application = nullptr;

std::string ProgramName() {
  std::string name = ProgramPath();
  size_t slash = name.find_last_of("\\/");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind('.');
  // The directory is already gone, so a dot in a folder name cannot match; "C:\a.b\tool.v2.exe"
  // gives "tool.v2".
  if (dot != std::string::npos) name.erase(dot);
  return name;
}

void ShowErrorBox(const Exception& error, const std::string& title) {
  if (error.Silent()) return;
  MessageBoxA(GetActiveWindow(), ExceptionMessageText(error.what()).c_str(), title.c_str(),
              MB_OK | MB_ICONERROR);
}

// The form whose window is `window` or holds it.
TForm* FormOf(HWND window) {
  if (!window) return nullptr;
  TWinControl* control = TWinControl::FromHandle(GetAncestor(window, GA_ROOT));
  return control ? control->AsForm() : nullptr;
}

}  // namespace

std::string GetLongHint(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(bar + 1);
}

std::string GetShortHint(const std::string& hint) {
  size_t bar = hint.find('|');
  return bar == std::string::npos ? hint : hint.substr(0, bar);
}

std::string ExceptionMessageText(const std::string& message) {
  // Plain char may be signed, which would put accented letters below '.'. "Failed" gains a period;
  // "Failed!" does not, as '!' is 33 and '.' is 46.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') return message + '.';
  return message;
}

char AcceleratorOf(const std::string& caption) {
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != '&') continue;
    if (caption[i + 1] != '&') return caption[i + 1];
    // Without this skip the second '&' of "A&&B" would count as a marker and yield 'B'.
    ++i;  // "&&" shows one '&'
  }
  return 0;
}

bool IsAccelerator(char ch, const std::string& caption) {
  char accelerator = AcceleratorOf(caption);
  if (!accelerator || !ch) return false;
  // The system's ANSI case rules, so that accented accelerators match too.
  char a[2] = {ch, 0};
  char b[2] = {accelerator, 0};
  return CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, a, 1, b, 1) == CSTR_EQUAL;
}

TApplication::TApplication() : title_(ProgramName()) {
  // Throws before g_application is assigned; the destructor of a half-built object does not run,
  // so the first object stays registered.
  if (g_application) throw EInvalidOperation("Only one application object may exist");
  g_application = this;
  INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES};
  CommonControls().InitCommonControlsEx(&controls);
}

TApplication::~TApplication() {
  // A quit request that no loop took must not end a later loop.
  MSG message;
  // Once terminated_ is set, HandleMessage has already removed the WM_QUIT, so there is nothing
  // left to take.
  if (quit_posted_ && !terminated_) PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  g_application = nullptr;
}

TApplication* TApplication::Instance() { return g_application; }

void TApplication::FormGone(TForm* form) {
  if (main_form_ == form) main_form_ = nullptr;
}

void TApplication::Terminate() {
  if (quit_posted_) return;
  quit_posted_ = true;
  PostQuitMessage(0);
}

void TApplication::Run() {
  while (!terminated_) {
    MSG message;
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      HandleMessage(message);
      continue;
    }
    Idle();
    // MsgWaitForMultipleObjectsEx also wakes for messages that an earlier peek has seen.
    MsgWaitForMultipleObjectsEx(0, nullptr, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
  // Read only after the loop, because FormGone may have cleared it while messages were handled.
  if (main_form_) main_form_->Destroy();
}

// A WM_QUIT taken here sets terminated_ too, so a Run further up the stack also ends.
void TApplication::ProcessMessages() {
  MSG message;
  while (!terminated_ && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) HandleMessage(message);
}

void TApplication::DiscardInput() {
  const std::pair<UINT, UINT> ranges[] = {
      {WM_KEYFIRST, WM_KEYLAST},
      {WM_MOUSEFIRST, WM_MOUSELAST},
      {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
  };
  MSG message;
  for (auto [first, last] : ranges) {
    while (PeekMessageA(&message, nullptr, first, last, PM_REMOVE)) {
    }
  }
}

void TApplication::HandleMessage(MSG& message) {
  if (message.message == WM_QUIT) {
    terminated_ = true;
    return;
  }
  try {
    switch (message.message) {
      case WM_MOUSEMOVE: {
        POINT point = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
        // WM_MOUSEMOVE carries client coordinates, while WM_NCMOUSEMOVE below already carries
        // screen ones.
        ClientToScreen(message.hwnd, &point);
        TrackMouse(message.hwnd, point, false);
        break;
      }
      case WM_NCMOUSEMOVE: {
        POINT point = {GET_X_LPARAM(message.lParam), GET_Y_LPARAM(message.lParam)};
        TrackMouse(message.hwnd, point, true);
        break;
      }
      case WM_MOUSELEAVE:
      case WM_NCMOUSELEAVE:
        // A late leave message from a window the pointer left earlier must not clear the tracking
        // of its successor.
        if (message.hwnd == tracked_window_) MouseLeft();
        break;
    }
    if ((message.message >= WM_KEYFIRST && message.message <= WM_KEYLAST) ||
        (message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST)) {
      TForm* form = FormOf(message.hwnd);
      // True means the form consumed the message, so it is neither translated nor dispatched.
      if (form && form->PreTranslateMessage(message)) return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  } catch (const std::exception&) {
    HandleCurrentException();
  }
}

void TApplication::TrackMouse(HWND window, POINT screen_point, bool non_client) {
  mouse_point_ = screen_point;
  mouse_known_ = true;
  if (window != tracked_window_) {
    // Told when the pointer leaves this window, so the hint empties over foreign windows.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE | (non_client ? TME_NONCLIENT : 0u), window, 0};
    // Windows drops the request once it sends the leave message, so MouseLeft resets
    // tracked_window_ and the next move asks again. After a failure the old value stays, and the
    // next move retries.
    if (TrackMouseEvent(&track)) tracked_window_ = window;
  }
  UpdateHint();
}

void TApplication::MouseLeft() {
  tracked_window_ = nullptr;
  POINT point;
  if (GetCursorPos(&point) && FormOf(WindowFromPoint(point))) {
    mouse_point_ = point;  // onto another window of ours: its own move follows
  } else {
    mouse_known_ = false;
  }
  UpdateHint();
}

void TApplication::Idle() {
  // Controls shown, hidden or given new hints under a resting pointer.
  if (mouse_known_) UpdateHint();
}

void TApplication::UpdateHint() {
  std::string hint;
  if (mouse_known_) {
    HWND window = WindowFromPoint(mouse_point_);
    if (TForm* form = FormOf(window)) {
      POINT client = mouse_point_;
      ScreenToClient(form->Handle(), &client);
      TControl* control = form->ControlAt(client);
      // Starts at the form itself when no control lies under the point; an empty hint defers to
      // the parent.
      for (TControl* c = control ? control : form; c; c = c->Parent()) {
        if (!c->Hint().empty()) {
          hint = c->Hint();
          break;
        }
      }
    }
  }
  SetHint(GetLongHint(hint));
}

void TApplication::SetHint(const std::string& hint) {
  if (hint == hint_) return;
  // Stored before the event, so a handler that calls Hint() reads the new text.
  hint_ = hint;
  if (OnHint) OnHint();
}

void TApplication::ShowException(const Exception& error) { ShowErrorBox(error, title_); }

void TApplication::HandleCurrentException() {
  WithCurrentException([](const Exception& error) { HandleException(error); });
}

void TApplication::HandleException(const Exception& error) {
  if (g_application) {
    g_application->ShowException(error);
  } else {
    ShowErrorBox(error, ProgramName());
  }
}

}  // namespace vantrell
