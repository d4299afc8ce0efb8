#pragma once
// The installation's progress rows on the main window: a caption over a gauge per phase, stacked
// down from ProgressTop, each row 7 pixels below the previous bar.

#include <memory>
#include <vector>

#include "core/install/progress.h"
#include "ui/gauge.h"
#include "ui/label.h"

namespace vantrell {

class TFormSetup;

class TProgressRows : public InstallProgress {
 public:
  explicit TProgressRows(TFormSetup& form);
  ~TProgressRows() override;
  TProgressRows(const TProgressRows&) = delete;
  TProgressRows& operator=(const TProgressRows&) = delete;

  ProgressRow& AddRow(const std::string& caption, int64_t maximum) override;
  void RemoveRows() override;

  class Row;

 private:
  TFormSetup& form_;
  std::vector<std::unique_ptr<Row>> rows_;
};

class TProgressRows::Row : public ProgressRow {
 public:
  Row(TFormSetup& form, const std::string& caption, int64_t maximum);
  void SetCaption(const std::string& caption) override;
  void SetMaximum(int64_t maximum) override;
  void SetProgress(int64_t progress) override;
  void Advance(int64_t amount) override;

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
};

}  // namespace vantrell
