#include "ui/gauge.h"

#include <string>

#include "ui/form.h"

namespace vantrell {

TGauge::TGauge(TForm& form) : TGraphicControl(form) { StoreBounds(0, 0, 100, 100); }

int TGauge::PercentDone() const {
  int64_t range = int64_t{max_value_} - min_value_;
  if (range <= 0) return 0;
  // 64 bits: a byte count near 2^31 times 100 does not fit 32.
  return static_cast<int>((int64_t{progress_} - min_value_) * 100 / range);
}

void TGauge::Changed(int old_percent) {
  if (PercentDone() != old_percent) Repaint();
}

void TGauge::SetMinValue(int32_t value) {
  int old_percent = PercentDone();
  min_value_ = value;
  if (progress_ < min_value_) progress_ = min_value_;
  Changed(old_percent);
}

void TGauge::SetMaxValue(int32_t value) {
  int old_percent = PercentDone();
  max_value_ = value;
  if (progress_ > max_value_ && max_value_ >= min_value_) progress_ = max_value_;
  Changed(old_percent);
}

void TGauge::SetProgress(int32_t value) {
  int old_percent = PercentDone();
  if (value > max_value_) value = max_value_;
  if (value < min_value_) value = min_value_;
  progress_ = value;
  Changed(old_percent);
}

void TGauge::AddProgress(int32_t value) {
  int64_t sum = int64_t{progress_} + value;
  if (sum > INT32_MAX) sum = INT32_MAX;
  if (sum < INT32_MIN) sum = INT32_MIN;
  SetProgress(static_cast<int32_t>(sum));
}

void TGauge::SetForeColor(TColor color) {
  fore_color_ = color;
  Invalidate();
}

void TGauge::SetBackColor(TColor color) {
  back_color_ = color;
  Invalidate();
}

void TGauge::Repaint() {
  Invalidate();
  if (Form() && Form()->Handle()) UpdateWindow(Form()->Handle());
}

void TGauge::Paint(HDC dc) {
  RECT all = {0, 0, Width(), Height()};
  // The single border.
  FrameRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT inner = all;
  InflateRect(&inner, -1, -1);
  if (inner.right <= inner.left || inner.bottom <= inner.top) return;
  int filled = (inner.right - inner.left) * PercentDone() / 100;
  RECT bar = {inner.left, inner.top, inner.left + filled, inner.bottom};
  RECT rest = {bar.right, inner.top, inner.right, inner.bottom};
  COLORREF fore = ColorToRGB(fore_color_);
  COLORREF back = ColorToRGB(back_color_);
  HBRUSH fore_brush = CreateSolidBrush(fore);
  HBRUSH back_brush = CreateSolidBrush(back);
  FillRect(dc, &bar, fore_brush);
  FillRect(dc, &rest, back_brush);
  DeleteObject(fore_brush);
  DeleteObject(back_brush);

  // The text in the bar's colour over the rest and in the background's over the bar.
  std::string text = std::to_string(PercentDone()) + "%";
  SetBkMode(dc, TRANSPARENT);
  UINT flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
  for (int part = 0; part < 2; ++part) {
    const RECT& clip = part == 0 ? bar : rest;
    if (clip.right <= clip.left) continue;
    int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    SetTextColor(dc, part == 0 ? back : fore);
    RECT text_rect = inner;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &text_rect, flags);
    RestoreDC(dc, saved);
  }
}

}  // namespace vantrell
