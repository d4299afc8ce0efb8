// The installation's progress rows on a window of the size of the main window.
#include "engine/wizard/progress_rows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/application.h"

namespace vantrell {
namespace {

TEST(ProgressRows, StackDownFromTheTextAreaAndGoAtTheEnd) {
  TApplication application;
  TForm form;
  form.SetClientSize(511, 302);
  std::vector<int> tops;
  {
    TProgressRows rows(form, 70);
    for (const char* caption : {"one", "", "three"}) {
      ProgressRow& row = rows.AddRow(caption, 100);
      auto& r = static_cast<TProgressRows::Row&>(row);
      tops.push_back(r.Label.Top());
      EXPECT_EQ(r.Gauge.Top(), r.Label.Top() + r.Label.Height());
      EXPECT_EQ(r.Gauge.Width(), form.ClientWidth() - 14);
      EXPECT_EQ(r.Gauge.Height(), r.Label.Height() + 7);
    }
    // Totals beyond 32 bits still reach 100 percent, and too much is clamped.
    auto& big = static_cast<TProgressRows::Row&>(rows.AddRow("big", 6'000'000'000LL));
    big.Advance(3'000'000'000LL);
    EXPECT_EQ(big.Gauge.PercentDone(), 50);
    big.Advance(4'000'000'000LL);
    EXPECT_EQ(big.Gauge.PercentDone(), 100);
  }
  // A caption line of 13 pixels in the window font, its bar of 20, then 7 pixels of space.
  EXPECT_EQ(tops, (std::vector<int>{70, 110, 150}));
}

// Captions come faster than the row paints; the one shown when it paints is always the latest,
// whether the bar's next percent or the next row paints it.
TEST(ProgressRows, ACaptionHeldBackIsTheLatestWhenTheRowPaints) {
  TApplication application;
  TForm form;
  form.SetClientSize(511, 302);
  TProgressRows rows(form, 70);
  auto& files = static_cast<TProgressRows::Row&>(rows.AddRow("", 100));
  for (int k = 0; k < 50; ++k) files.SetCaption("file " + std::to_string(k));
  files.Advance(1);
  EXPECT_EQ(files.Label.Caption(), "file 49");
  files.SetCaption("last file");
  rows.AddRow("next", 1);
  EXPECT_EQ(files.Label.Caption(), "last file");
}

}  // namespace
}  // namespace vantrell
