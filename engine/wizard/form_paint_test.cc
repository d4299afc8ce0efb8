// The window background read back from the screen, against the band formula.
#include <gtest/gtest.h>
#include <windows.h>

#include <utility>
#include <vector>

#include "engine/wizard/form_setup.h"
#include "engine/wizard/form_paint.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using wizard_test::SampleWindowTest;

// Band i of n, from the highlight colour a toward the shadow colour b.
COLORREF Band(COLORREF a, COLORREF b, int i, int n) {
  auto mix = [&](int shift) {
    int a_k = (a >> shift) & 0xFF, b_k = (b >> shift) & 0xFF;
    return static_cast<COLORREF>((a_k * (n - i) + b_k * i) / n) << shift;
  };
  return mix(0) | mix(8) | mix(16);
}

class FormPaintTest : public SampleWindowTest {
 protected:
  // A column of a memory picture filled with `fill`, before and after the bands were painted
  // into it for a display of `bits` per pixel.
  std::pair<std::vector<COLORREF>, std::vector<COLORREF>> PaintInto(int bits, COLORREF fill, int width,
                                                                    int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all = {0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(fill);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    auto column = [&] {
      std::vector<COLORREF> colours;
      for (int y = 0; y < height; ++y) colours.push_back(GetPixel(dc, width / 2, y));
      return colours;
    };
    std::vector<COLORREF> before = column();
    PaintBands(dc, bits, width, height);
    std::vector<COLORREF> after = column();
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return {before, after};
  }
};

TEST_F(FormPaintTest, BandsOfFourRowsOverTheOuterHeight) {
  TFormSetup& form = Form();
  COLORREF a = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF b = GetSysColor(COLOR_BTNSHADOW);
  ASSERT_NE(a, b);
  int n = form.Height() / 4;
  ASSERT_GT(form.Height(), form.ClientHeight()) << "Height is the outer height";
  HDC dc = GetDC(form.Handle());
  ASSERT_GE(GetDeviceCaps(dc, BITSPIXEL), 15);
  // A column that no control covers (the empty hint label is transparent), every visible row
  // but those of the top icon.
  const int x = 500;
  int checked = 0;
  for (int y = 0; y < form.ClientHeight(); ++y) {
    if (y >= 7 && y < 39) continue;
    EXPECT_EQ(GetPixel(dc, x, y), Band(a, b, y / 4, n)) << "row " << y;
    ++checked;
  }
  // The left edge gets the same colours.
  EXPECT_EQ(GetPixel(dc, 0, 100), Band(a, b, 25, n));
  ReleaseDC(form.Handle(), dc);
  EXPECT_GT(checked, 250);
  // The last visible band is not yet the shadow colour: bands continue below the client area.
  EXPECT_NE(Band(a, b, (form.ClientHeight() - 1) / 4, n), b);
}

// The display's depth cannot be changed here: the rule is tested on the painting step.
TEST_F(FormPaintTest, NothingBelowFifteenBitsPerPixel) {
  const int width = 40, height = 60;
  const COLORREF fill = RGB(255, 0, 0);
  struct Case {
    int bits;
    bool painted;
  };
  const Case cases[] = {{1, false}, {4, false}, {8, false}, {14, false}, {15, true}, {16, true}, {24, true}, {32, true}};
  for (const Case& c : cases) {
    auto [before, after] = PaintInto(c.bits, fill, width, height);
    if (c.painted) {
      EXPECT_NE(after, before) << c.bits << " bits: the gradient is painted";
      EXPECT_NE(after[0], after[height - 1]) << c.bits << " bits";
    } else {
      EXPECT_EQ(after, before) << c.bits << " bits: nothing painted";
    }
  }
}

TEST_F(FormPaintTest, LabelsAreTransparentOverTheBands) {
  TFormSetup& form = Form();
  const TLabel& intro = *form.HeaderLabels[0];
  COLORREF a = GetSysColor(COLOR_BTNHIGHLIGHT);
  COLORREF b = GetSysColor(COLOR_BTNSHADOW);
  int n = form.Height() / 4;
  HDC dc = GetDC(form.Handle());
  // The label's last row lies under its text's descent: the gradient shows through.
  int y = intro.Top() + intro.Height() - 1;
  int background = 0;
  for (int x = intro.Left(); x < intro.Left() + intro.Width(); ++x)
    if (GetPixel(dc, x, y) == Band(a, b, y / 4, n)) ++background;
  ReleaseDC(form.Handle(), dc);
  EXPECT_GT(background, intro.Width() / 2);
}

}  // namespace
}  // namespace vantrell
