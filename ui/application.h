#pragma once
// The application object: title, main form, message loop, hint tracking and the error box.
// One lives at a time (per process, on the GUI thread).

#include <windows.h>

#include <functional>
#include <string>

#include "core/util/exceptions.h"
#include "core/util/handler.h"

namespace vantrell {

class TForm;

// The long part of a hint: the text after the first "|", or the whole hint without one.
std::string GetLongHint(const std::string& hint);
// The short part: the text before the first "|", or the whole hint without one.
std::string GetShortHint(const std::string& hint);
// The text of the error box for an error message: a period is appended when the last
// character has a code above that of '.' (compared as an unsigned byte).
std::string ExceptionMessageText(const std::string& message);
// The accelerator of a caption: the character after a single '&' ("&&" is a literal '&'), or
// 0 without one.
char AcceleratorOf(const std::string& caption);
// Whether `ch` is the accelerator of `caption`, ignoring case.
bool IsAccelerator(char ch, const std::string& caption);

class TApplication {
 public:
  // Throws EInvalidOperation when another application object exists.
  TApplication();
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // The living application object, or nullptr.
  static TApplication* Instance();

  // Caption of the error box; starts as the program's file name without its extension.
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title) { title_ = title; }

  // Closing the main form ends Run.
  TForm* MainForm() const { return main_form_; }
  void SetMainForm(TForm& form) { main_form_ = &form; }

  // Handles messages until the main form is closed or Terminate is called (at once when that
  // happened before), then destroys the main form's window (raising its OnDestroy).
  void Run();
  // Handles the messages that are waiting, then returns.
  void ProcessMessages();
  // Removes the keyboard and mouse input waiting in this thread's queue: what the user typed or
  // clicked while the program did not listen must not act on what it shows next.
  static void DiscardInput();
  // Asks the message loop to end (posts WM_QUIT).
  void Terminate();
  // The message loop has taken the request to end.
  bool Terminated() const { return terminated_; }

  // The long hint of the control under the mouse, or of its nearest parent that has a hint;
  // empty over no such control. OnHint is raised whenever it changes.
  const std::string& Hint() const { return hint_; }
  Handler<void()> OnHint;

  // The framework's error box: MessageBoxA with ExceptionMessageText of the message, the title
  // as caption and MB_ICONERROR. A silent error (vantrell::EAbort) is not shown.
  void ShowException(const Exception& error);
  // Reports an exception that reached the framework: ShowException of the living application
  // object, or the same box captioned with the program's name when there is none.
  static void HandleException(const Exception& error);
  // HandleException of the exception being handled; only from inside a catch block.
  static void HandleCurrentException();

 private:
  friend class TForm;

  void HandleMessage(MSG& message);
  void TrackMouse(HWND window, POINT screen_point, bool non_client);
  void MouseLeft();
  void UpdateHint();
  void SetHint(const std::string& hint);
  void Idle();
  void FormGone(TForm* form);

  std::string title_;
  TForm* main_form_ = nullptr;
  bool terminated_ = false;
  bool quit_posted_ = false;
  std::string hint_;
  bool mouse_known_ = false;  // mouse_point_ is over a window of ours
  POINT mouse_point_ = {};
  HWND tracked_window_ = nullptr;
};

}  // namespace vantrell
