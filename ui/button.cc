#include "ui/button.h"

#include "ui/application.h"
#include "ui/form.h"

namespace vantrell {

TButton::TButton(TForm& form, int id) : TWinControl(&form, id) {
  StoreBounds(0, 0, 75, 25);
  CreateHandle("BUTTON", BS_PUSHBUTTON, 0);
}

void TButton::SetDefault(bool is_default) {
  if (is_default == default_) return;
  default_ = is_default;
  TWinControl* focused = Form() ? Form()->ActiveControl() : nullptr;
  if (focused && !focused->Focused()) focused = nullptr;
  FocusChanged(focused);
}

void TButton::Click() {
  if (OnClick) OnClick();
}

void TButton::SetActive(bool active) {
  active_ = active;
  if (Handle()) SendMessageA(Handle(), BM_SETSTYLE, active ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
}

void TButton::FocusChanged(TWinControl* focused) {
  if (focused && focused->IsPushButton()) {
    SetActive(focused == this);
  } else {
    SetActive(default_);
  }
}

bool TButton::DialogKey(int vk) {
  if (!((vk == VK_RETURN && active_) || (vk == VK_ESCAPE && cancel_)) || !CanFocus()) return false;
  Click();
  return true;
}

bool TButton::DialogChar(char ch) {
  if (!IsAccelerator(ch, Caption()) || !CanFocus()) return false;
  SetFocus();
  Click();
  return true;
}

bool TButton::Reflected(UINT message, WPARAM w_param, LPARAM, LRESULT& result) {
  if (message != WM_COMMAND || HIWORD(w_param) != BN_CLICKED) return false;
  // A disabled or hidden button is not clicked, not even by BM_CLICK from another program: a
  // button of a page that is not shown must not act on the page that is.
  if (IsWindowEnabled(Handle()) && IsWindowVisible(Handle())) Click();
  result = 0;
  return true;
}

}  // namespace vantrell
