#pragma once
// Edit boxes (EDIT class): TEdit for one line, TMemo for many. The text is the window text
// (Caption / SetCaption, also under the names Text / SetText).

#include <functional>
#include <string>

#include "ui/control.h"
#include "core/util/handler.h"

namespace vantrell {

// What an edit box shares: read-only state, length limit and the change event.
class TCustomEdit : public TWinControl {
 public:
  std::string Text() const { return Caption(); }
  // Sets the text; OnChange follows, as for typing.
  void SetText(const std::string& text) { SetCaption(text); }

  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);
  // Most characters the user may type (0: the system's limit); text set by the program may be
  // longer.
  int MaxLength() const { return max_length_; }
  void SetMaxLength(int length);

  // Raised whenever the text changed, by the user or by SetText.
  Handler<void()> OnChange;

  bool Reflected(UINT message, WPARAM w_param, LPARAM l_param, LRESULT& result) override;

 protected:
  TCustomEdit(TForm& form, int id) : TWinControl(&form, id) {}

 private:
  bool read_only_ = false;
  int max_length_ = 0;
};

// One line. With AutoSize (the default) the height follows the font: the font's line height plus
// eight border pixels (21 for the window font).
class TEdit : public TCustomEdit {
 public:
  TEdit(TForm& form, int id);

  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);

 protected:
  void BoundsChanged(const RECT& old_bounds) override;

 private:
  int FontHeight() const;

  bool auto_size_ = true;
};

// Many lines, wrapped at the width of the box. Lines end in CR LF.
class TMemo : public TCustomEdit {
 public:
  TMemo(TForm& form, int id);

  bool VerticalScrollBar() const { return vertical_scroll_bar_; }
  void SetVerticalScrollBar(bool shown);
  // Whether Enter makes a new line (true) or is left to the form's default button (false).
  bool WantReturns() const { return want_returns_; }
  void SetWantReturns(bool want) { want_returns_ = want; }
  int LineCount() const;

  bool WantsKey(int vk) const override;

 protected:
  // A memo of another window class (a rich edit), with `style` added to the memo's.
  TMemo(TForm& form, int id, const char* class_name, DWORD style);

 private:
  bool vertical_scroll_bar_ = false;
  bool want_returns_ = true;
};

}  // namespace vantrell
