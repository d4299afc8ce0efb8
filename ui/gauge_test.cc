#include "ui/gauge.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>

#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

using GaugeTest = FormTest;

TEST_F(GaugeTest, WholePercentClampedToTheRange) {
  struct Case {
    const char* name;
    int32_t min, max, progress;
    int32_t stored;
    int percent;
  };
  const Case cases[] = {
      {"start", 0, 100, 0, 0, 0},
      {"truncated", 0, 3, 2, 2, 66},
      {"full", 0, 7, 7, 7, 100},
      {"above the maximum", 0, 1000, 5000, 1000, 100},
      {"below the minimum", 10, 20, 3, 10, 0},
      {"offset range", 10, 20, 15, 15, 50},
      {"empty range", 0, 0, 0, 0, 0},
      {"byte counts near 2^31", 0, INT32_MAX, INT32_MAX / 2, INT32_MAX / 2, 49},
      {"whole range of 32 bits", INT32_MIN, INT32_MAX, 0, 0, 50},
  };
  for (const Case& c : cases) {
    TGauge gauge(form);
    gauge.SetMinValue(c.min);
    gauge.SetMaxValue(c.max);
    gauge.SetProgress(c.progress);
    EXPECT_EQ(gauge.Progress(), c.stored) << c.name;
    EXPECT_EQ(gauge.PercentDone(), c.percent) << c.name;
  }
  TGauge gauge(form);
  gauge.SetMaxValue(100);
  gauge.AddProgress(60);
  gauge.AddProgress(60);
  EXPECT_EQ(gauge.Progress(), 100) << "added bytes beyond the maximum";
}

TEST_F(GaugeTest, RepaintsAtOnceOnlyWhenThePercentChanges) {
  TGauge gauge(form);
  gauge.SetBounds(7, 83, 497, 20);
  ShowForm();
  int paints = 0;
  form.OnPaint = [&](HDC) { ++paints; };
  gauge.SetMaxValue(1000);
  EXPECT_EQ(paints, 0) << "0 % before and after";
  for (int i = 1; i < 10; ++i) gauge.SetProgress(i);
  EXPECT_EQ(paints, 0) << "still 0 %";
  // Painted before SetProgress returns, without any message being handled.
  gauge.SetProgress(10);
  EXPECT_EQ(paints, 1);
  gauge.SetProgress(19);
  EXPECT_EQ(paints, 1);
  gauge.SetProgress(500);
  EXPECT_EQ(paints, 2);
  gauge.SetProgress(5000);
  gauge.SetProgress(6000);
  EXPECT_EQ(paints, 3) << "clamped at 100 % once";
}

TEST_F(GaugeTest, BarAndBackgroundColours) {
  TGauge gauge(form);
  gauge.SetBounds(7, 83, 497, 20);
  gauge.SetForeColor(RGB(0, 0, 128));
  gauge.SetBackColor(RGB(255, 255, 255));
  gauge.SetMaxValue(4);
  gauge.SetProgress(1);
  ShowForm();
  HDC dc = GetDC(form.Handle());
  // A quarter filled: the bar at the left, the background at the right, a black border.
  EXPECT_EQ(GetPixel(dc, 7 + 20, 83 + 3), RGB(0, 0, 128));
  EXPECT_EQ(GetPixel(dc, 7 + 400, 83 + 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 7, 83 + 10), RGB(0, 0, 0));
  // The percentage is written in the middle, in the bar's colour over the background.
  bool text = false;
  for (int x = 230; x < 280 && !text; ++x)
    for (int y = 86; y < 100; ++y)
      if (GetPixel(dc, x, y) == RGB(0, 0, 128)) text = true;
  ReleaseDC(form.Handle(), dc);
  EXPECT_TRUE(text) << "no text \"25%\" in the middle";
}

}  // namespace
}  // namespace vantrell
