#pragma once
// A windowless horizontal progress bar with its whole percentage written in the middle and a
// single border. It repaints, at once, only when the whole percentage changes.

#include <cstdint>

#include "ui/control.h"
#include "ui/font.h"

namespace vantrell {

inline constexpr TColor kClActiveCaption = 0x80000000u | COLOR_ACTIVECAPTION;
inline constexpr TColor kClWindow = 0x80000000u | COLOR_WINDOW;

class TGauge : public TGraphicControl {
 public:
  // Range 0 to 100, progress 0, black bar on white (the caller picks its colours).
  explicit TGauge(TForm& form);

  int32_t MinValue() const { return min_value_; }
  int32_t MaxValue() const { return max_value_; }
  // A range whose ends are swapped is taken as it is: the percentage is then 0.
  void SetMinValue(int32_t value);
  void SetMaxValue(int32_t value);
  int32_t Progress() const { return progress_; }
  // Clamped to the range.
  void SetProgress(int32_t value);
  void AddProgress(int32_t value);
  // 100 × (Progress - MinValue) / (MaxValue - MinValue), truncated; 0 for an empty range.
  int PercentDone() const;

  // Colour of the filled part, and of the rest.
  TColor ForeColor() const { return fore_color_; }
  void SetForeColor(TColor color);
  TColor BackColor() const { return back_color_; }
  void SetBackColor(TColor color);

  // Paints at once, also while no message is handled (a long task on the GUI thread). Changes
  // of the percentage call it.
  void Repaint();

  void Paint(HDC dc) override;

 private:
  void Changed(int old_percent);

  int32_t min_value_ = 0;
  int32_t max_value_ = 100;
  int32_t progress_ = 0;
  TColor fore_color_ = 0x000000;
  TColor back_color_ = 0xFFFFFF;
};

}  // namespace vantrell
