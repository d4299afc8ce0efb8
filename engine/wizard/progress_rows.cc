#include "engine/wizard/progress_rows.h"

#include <cstdint>

#include "engine/setup/form_setup.h"

namespace vantrell {

TProgressRows::TProgressRows(TFormSetup& form) : form_(form) {}

TProgressRows::~TProgressRows() { RemoveRows(); }

ProgressRow& TProgressRows::AddRow(const std::string& caption, int64_t maximum) {
  rows_.push_back(std::make_unique<Row>(form_, caption, maximum));
  return *rows_.back();
}

void TProgressRows::RemoveRows() {
  while (!rows_.empty()) rows_.pop_back();
}

TProgressRows::Row::Row(TFormSetup& form, const std::string& caption, int64_t maximum)
    : Label(form), Gauge(form) {
  Label.SetTransparent(true);
  // Captions are paths and product texts: an "&" in them is a letter, not an accelerator.
  Label.SetShowAccelChar(false);
  Label.SetBounds(7, form.ProgressTop, 0, 0);
  Label.SetCaption(caption);
  const int h = Label.Height();
  form.ProgressTop += h;
  Gauge.SetForeColor(kClActiveCaption);
  Gauge.SetBackColor(kClWindow);
  Gauge.SetBounds(7, form.ProgressTop, form.ClientWidth() - 14, h + 7);
  form.ProgressTop += h + 14;
  SetMaximum(maximum);
  Label.Invalidate();
  Gauge.Repaint();
}

void TProgressRows::Row::SetCaption(const std::string& caption) {
  Label.SetCaption(caption);
  // The installation keeps the window from handling messages: paint now.
  Label.Invalidate();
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

void TProgressRows::Row::Show() { Gauge.SetProgress(static_cast<int32_t>(progress_ >> shift_)); }

}  // namespace vantrell
