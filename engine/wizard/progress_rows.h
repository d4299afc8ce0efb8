#pragma once
// The installation's progress rows on a window: a caption over a gauge per phase, stacked down
// from a given top, each row 7 pixels below the previous bar.

#include <memory>
#include <vector>

#include "core/install/progress.h"
#include "ui/form.h"
#include "ui/gauge.h"
#include "ui/label.h"

namespace vantrell {

class TProgressRows : public InstallProgress {
 public:
  // The first row's caption stands at `top`.
  TProgressRows(TForm& form, int top);
  ~TProgressRows() override;
  TProgressRows(const TProgressRows&) = delete;
  TProgressRows& operator=(const TProgressRows&) = delete;

  ProgressRow& AddRow(const std::string& caption, int64_t maximum) override;
  void RemoveRows() override;

  class Row;

 private:
  TForm& form_;
  int next_top_;
  std::vector<std::unique_ptr<Row>> rows_;
};

class TProgressRows::Row : public ProgressRow {
 public:
  // Placed at `top`, which then stands below the row.
  Row(TForm& form, int& top, const std::string& caption, int64_t maximum);
  void SetCaption(const std::string& caption) override;
  void SetMaximum(int64_t maximum) override;
  void SetProgress(int64_t progress) override;
  void Advance(int64_t amount) override;
  // Hands a caption held back to the label, to be painted with whatever paints next.
  void TakePendingCaption();

  TLabel Label;
  TGauge Gauge;

 private:
  // The gauge counts in 32 bits: larger totals are shifted down until they fit.
  void Show();
  void PaintPendingCaption();
  int64_t maximum_ = 0;
  int64_t progress_ = 0;
  int shift_ = 0;
  // When the row last painted itself, in GetTickCount milliseconds.
  static constexpr DWORD kPaintInterval = 16;
  DWORD last_paint_ = GetTickCount() - kPaintInterval;
  bool caption_pending_ = false;
  std::string pending_caption_;
};

}  // namespace vantrell
