#pragma once
// A check box (BS_AUTOCHECKBOX). OnClick is raised whenever the state changes: by the user, by
// BM_CLICK and by SetChecked.

#include <functional>

#include "ui/control.h"
#include "core/util/handler.h"

namespace vantrell {

class TCheckBox : public TWinControl {
 public:
  TCheckBox(TForm& form, int id);

  bool Checked() const { return checked_; }
  // Raises OnClick when the state changes.
  void SetChecked(bool checked);

  Handler<void()> OnClick;

  bool DialogChar(char ch) override;
  bool Reflected(UINT message, WPARAM w_param, LPARAM l_param, LRESULT& result) override;

 private:
  bool checked_ = false;
};

}  // namespace vantrell
