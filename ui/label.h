#pragma once
// A windowless text label painted by its form with DrawTextA. By default '&' marks an
// accelerator (shown underlined, "&&" shows '&'), as classic labels do; SetShowAccelChar(false)
// draws the text as it stands. A transparent label draws only its text over what the form
// painted; an opaque one fills its rectangle with Color first.

#include <string>

#include "ui/control.h"
#include "ui/font.h"

namespace vantrell {

enum class TAlignment { kLeft, kRight, kCenter };

class TLabel : public TGraphicControl {
 public:
  // Starts with the form's font, empty, auto-sized, opaque, left-aligned, without word wrap.
  explicit TLabel(TForm& form);

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& caption);

  // The size follows the text in the label's font: both width and height, or with WordWrap
  // only the height (the width stays). Right-aligned labels keep their right edge.
  bool AutoSize() const { return auto_size_; }
  void SetAutoSize(bool auto_size);
  bool WordWrap() const { return word_wrap_; }
  void SetWordWrap(bool word_wrap);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment alignment);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);
  bool ShowAccelChar() const { return show_accel_char_; }
  void SetShowAccelChar(bool show);
  // Background of an opaque label.
  TColor Color() const { return color_; }
  void SetColor(TColor color);

  const TFont& Font() const { return font_; }
  void SetFont(const TFont& font);
  void SetFontColor(TColor color);
  void SetFontName(const std::string& name);
  void SetFontStyle(unsigned style);  // TFontStyle bits (kFontUnderline...)

  void Paint(HDC dc) override;

 protected:
  void BoundsChanged(const RECT& old_bounds) override;

 private:
  UINT DrawFlags() const;
  void AdjustBounds();
  // Repaints, resizing first when the text's extent may have changed.
  void TextChanged();

  std::string caption_;
  TFont font_;
  TColor color_ = kClBtnFace;
  TAlignment alignment_ = TAlignment::kLeft;
  bool auto_size_ = true;
  bool word_wrap_ = false;
  bool transparent_ = false;
  bool show_accel_char_ = true;
  bool adjusting_ = false;
};

}  // namespace vantrell
