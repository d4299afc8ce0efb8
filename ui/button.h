#pragma once
// A push button (BUTTON class). Enter clicks the focused button, or else the visible, enabled
// default button; Escape clicks the visible, enabled cancel button. The focused button is drawn
// as the default one while it has the focus.

#include <functional>
#include <string>

#include "ui/control.h"
#include "core/util/handler.h"

namespace vantrell {

class TButton : public TWinControl {
 public:
  TButton(TForm& form, int id);

  bool Default() const { return default_; }
  void SetDefault(bool is_default);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool cancel) { cancel_ = cancel; }

  // Raised by a click of the user, BM_CLICK, Enter or Escape, the accelerator and Click(); a
  // message never clicks a disabled or hidden button.
  Handler<void()> OnClick;
  // Runs OnClick, as a click does.
  void Click();

  bool IsPushButton() const override { return true; }

  bool DialogKey(int vk) override;
  bool DialogChar(char ch) override;
  void FocusChanged(TWinControl* focused) override;
  bool Reflected(UINT message, WPARAM w_param, LPARAM l_param, LRESULT& result) override;

 private:
  void SetActive(bool active);

  bool default_ = false;
  bool cancel_ = false;
  bool active_ = false;  // Enter clicks it: focused, or the default while no button has the focus
};

}  // namespace vantrell
