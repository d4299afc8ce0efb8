#include "ui/url_label.h"

#include <shellapi.h>

#include "ui/form.h"

namespace vantrell {

TURLLabel::TURLLabel(TForm& form) : TLabel(form) {
  SetFontColor(kClBlue);
  SetFontStyle(kFontUnderline);
  SetFontName("Courier New");
  SetCursor(IDC_HAND);
  SetCaption("Click me!");
}

void TURLLabel::MouseDown(TMouseButton, int, int) {
  pressed_ = true;
  SetFontColor(color_click_);
}

void TURLLabel::MouseUp(TMouseButton, int x, int y) {
  // The right and bottom edges count as inside.
  if (x < 0 || y < 0 || y > Height() || x > Width()) {
    SetFontColor(color_normal_);
  } else {
    if (pressed_) {
      const std::string& target = url_.empty() ? Caption() : url_;
      // Nothing is shown when no program opens the address.
      ShellExecuteA(Form() ? Form()->Handle() : nullptr, "open", target.c_str(), nullptr, nullptr,
                    SW_SHOW);
    }
    SetFontColor(color_move_over_);
  }
  pressed_ = false;
}

void TURLLabel::MouseEnter() { SetFontColor(pressed_ ? color_click_ : color_move_over_); }

void TURLLabel::MouseLeave() { SetFontColor(color_normal_); }

// A press that lost the mouse never opens anything, and the label must not stay pressed.
void TURLLabel::MouseCaptureLost() {
  pressed_ = false;
  SetFontColor(color_normal_);
}

}  // namespace vantrell
