#include "ui/check_box.h"

#include "ui/application.h"

namespace vantrell {

TCheckBox::TCheckBox(TForm& form, int id) : TWinControl(&form, id) {
  StoreBounds(0, 0, 97, 17);
  CreateHandle("BUTTON", BS_AUTOCHECKBOX, 0);
}

void TCheckBox::SetChecked(bool checked) {
  if (checked == checked_) return;
  checked_ = checked;
  if (Handle()) SendMessageA(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  if (OnClick) OnClick();
}

bool TCheckBox::DialogChar(char ch) {
  if (!IsAccelerator(ch, Caption()) || !CanFocus()) return false;
  SetFocus();
  SetChecked(!checked_);
  return true;
}

bool TCheckBox::Reflected(UINT message, WPARAM w_param, LPARAM, LRESULT& result) {
  if (message != WM_COMMAND || HIWORD(w_param) != BN_CLICKED) return false;
  // The box has toggled itself already; a disabled box (BM_CLICK from another program) keeps
  // its state.
  if (!IsWindowEnabled(Handle())) {
    SendMessageA(Handle(), BM_SETCHECK, checked_ ? BST_CHECKED : BST_UNCHECKED, 0);
    result = 0;
    return true;
  }
  bool checked = SendMessageA(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  if (checked != checked_) {
    checked_ = checked;
    if (OnClick) OnClick();
  }
  result = 0;
  return true;
}

}  // namespace vantrell
