#include "ui/label.h"

#include "ui/form.h"

namespace vantrell {

TLabel::TLabel(TForm& form) : TGraphicControl(form), font_(form.Font()) {
  StoreBounds(0, 0, 65, 17);
  AdjustBounds();
}

UINT TLabel::DrawFlags() const {
  UINT flags = DT_EXPANDTABS;
  if (word_wrap_) flags |= DT_WORDBREAK;
  if (alignment_ == TAlignment::kRight) flags |= DT_RIGHT;
  if (alignment_ == TAlignment::kCenter) flags |= DT_CENTER;
  if (!show_accel_char_) flags |= DT_NOPREFIX;
  return flags;
}

void TLabel::AdjustBounds() {
  if (!auto_size_ || adjusting_) return;
  // An empty text (or a lone accelerator mark) still has the height of one line.
  std::string text = caption_;
  if (text.empty() || (show_accel_char_ && text == "&")) text += ' ';
  RECT rect = {0, 0, Width(), 0};
  HDC dc = GetDC(nullptr);
  HGDIOBJ old_font = SelectObject(dc, font_.Handle());
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, DrawFlags() | DT_CALCRECT);
  SelectObject(dc, old_font);
  ReleaseDC(nullptr, dc);
  // Wrapped text keeps the width it was given; DrawTextA reports its widest line instead.
  int width = word_wrap_ ? Width() : rect.right;
  int left = Left();
  if (alignment_ == TAlignment::kRight) left += Width() - width;
  adjusting_ = true;
  SetBounds(left, Top(), width, rect.bottom);
  adjusting_ = false;
}

void TLabel::BoundsChanged(const RECT& old_bounds) {
  TGraphicControl::BoundsChanged(old_bounds);
  AdjustBounds();
}

void TLabel::TextChanged() {
  Invalidate();
  AdjustBounds();
}

void TLabel::SetCaption(const std::string& caption) {
  if (caption == caption_) return;
  caption_ = caption;
  TextChanged();
}

void TLabel::SetAutoSize(bool auto_size) {
  if (auto_size == auto_size_) return;
  auto_size_ = auto_size;
  AdjustBounds();
}

void TLabel::SetWordWrap(bool word_wrap) {
  if (word_wrap == word_wrap_) return;
  word_wrap_ = word_wrap;
  TextChanged();
}

void TLabel::SetAlignment(TAlignment alignment) {
  if (alignment == alignment_) return;
  alignment_ = alignment;
  Invalidate();
}

void TLabel::SetTransparent(bool transparent) {
  if (transparent == transparent_) return;
  transparent_ = transparent;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool show) {
  if (show == show_accel_char_) return;
  show_accel_char_ = show;
  TextChanged();
}

void TLabel::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  Invalidate();
}

void TLabel::SetFont(const TFont& font) {
  if (font == font_) return;
  font_ = font;
  TextChanged();
}

void TLabel::SetFontColor(TColor color) {
  if (color == font_.Color()) return;
  font_.SetColor(color);
  Invalidate();  // the extent stays
}

void TLabel::SetFontName(const std::string& name) {
  if (name == font_.Name()) return;
  font_.SetName(name);
  TextChanged();
}

void TLabel::SetFontStyle(unsigned style) {
  if (style == font_.Style()) return;
  font_.SetStyle(style);
  TextChanged();
}

void TLabel::Paint(HDC dc) {
  RECT rect = {0, 0, Width(), Height()};
  if (!transparent_) {
    HBRUSH brush = CreateSolidBrush(ColorToRGB(color_));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
  }
  SelectObject(dc, font_.Handle());
  SetBkMode(dc, TRANSPARENT);
  UINT flags = DrawFlags();
  int length = static_cast<int>(caption_.size());
  if (Enabled()) {
    SetTextColor(dc, ColorToRGB(font_.Color()));
    DrawTextA(dc, caption_.c_str(), length, &rect, flags);
    return;
  }
  // Disabled text: a highlight copy one pixel down and right under the shadow-coloured text.
  OffsetRect(&rect, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
  DrawTextA(dc, caption_.c_str(), length, &rect, flags);
  OffsetRect(&rect, -1, -1);
  SetTextColor(dc, GetSysColor(COLOR_BTNSHADOW));
  DrawTextA(dc, caption_.c_str(), length, &rect, flags);
}

}  // namespace vantrell
