#include "engine/wizard/progress_rows.h"

#include <cstdint>


namespace vantrell {

TProgressRows::TProgressRows(TForm& form, int top) : form_(form), next_top_(top) {}

TProgressRows::~TProgressRows() { RemoveRows(); }

ProgressRow& TProgressRows::AddRow(const std::string& caption, int64_t maximum) {
  // The new row's paint shows the caption the last one held back.
  if (!rows_.empty()) rows_.back()->TakePendingCaption();
  rows_.push_back(std::make_unique<Row>(form_, next_top_, caption, maximum));
  return *rows_.back();
}

void TProgressRows::RemoveRows() {
  while (!rows_.empty()) rows_.pop_back();
}

TProgressRows::Row::Row(TForm& form, int& top, const std::string& caption, int64_t maximum)
    : Label(form), Gauge(form) {
  Label.SetTransparent(true);
  // Captions are paths and product texts: an "&" in them is a letter, not an accelerator.
  Label.SetShowAccelChar(false);
  Label.SetBounds(7, top, 0, 0);
  Label.SetCaption(caption);
  const int h = Label.Height();
  // From now on one line across the row: a new caption is not measured again for every file,
  // and whatever the last one covered is painted over.
  Label.SetAutoSize(false);
  Label.SetBounds(7, Label.Top(), form.ClientWidth() - 14, h);
  top += h;
  Gauge.SetForeColor(kClActiveCaption);
  Gauge.SetBackColor(kClWindow);
  Gauge.SetBounds(7, top, form.ClientWidth() - 14, h + 7);
  top += h + 14;
  SetMaximum(maximum);
  Label.Invalidate();
  Gauge.Repaint();
}

void TProgressRows::Row::SetCaption(const std::string& caption) {
  // The installation keeps the window from handling messages, so the row paints itself; but
  // not more often than a screen shows pictures, or painting would cost more than writing a
  // thousand small files. A caption held back is not even handed to the label (each change
  // invalidates it, a call to the system), and is painted as soon as the row moves on.
  pending_caption_ = caption;
  caption_pending_ = true;
  PaintPendingCaption();
}

void TProgressRows::Row::TakePendingCaption() {
  if (caption_pending_) Label.SetCaption(pending_caption_);
}

void TProgressRows::Row::PaintPendingCaption() {
  const DWORD now = GetTickCount();
  if (!caption_pending_ || now - last_paint_ < kPaintInterval) return;
  TakePendingCaption();
  caption_pending_ = false;
  last_paint_ = now;
  if (Label.Form() && Label.Form()->Handle()) UpdateWindow(Label.Form()->Handle());
}

void TProgressRows::Row::SetMaximum(int64_t maximum) {
  maximum_ = maximum < 0 ? 0 : maximum;
  shift_ = 0;
  while ((maximum_ >> shift_) > INT32_MAX) ++shift_;
  Gauge.SetMaxValue(static_cast<int32_t>(maximum_ >> shift_));
  Show();
}

void TProgressRows::Row::SetProgress(int64_t progress) {
  progress_ = progress < 0 ? 0 : progress > maximum_ ? maximum_ : progress;
  Show();
}

void TProgressRows::Row::Advance(int64_t amount) { SetProgress(progress_ + amount); }

void TProgressRows::Row::Show() {
  const int32_t value = static_cast<int32_t>(progress_ >> shift_);
  const int32_t maximum = static_cast<int32_t>(maximum_ >> shift_);
  const int percent = Gauge.PercentDone();
  const int next = maximum <= 0 ? 0 : static_cast<int>(int64_t{value} * 100 / maximum);
  // The gauge's own repaint paints the caption too, when the label has it by then.
  const bool repaints = next != percent;
  if (repaints) TakePendingCaption();
  Gauge.SetProgress(value);
  if (repaints && Gauge.PercentDone() != percent) {
    caption_pending_ = false;
    last_paint_ = GetTickCount();
  }
  PaintPendingCaption();
}

}  // namespace vantrell
