// The background window: its bands, the places of picture and texts, and the focus it hands
// back to the wizard.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <string>

#include "engine/wizard/background.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using wizard_test::SampleWindowTest;
using BackgroundTest = SampleWindowTest;

// Reads from the window's own DC, so the window must be shown and painted first and the point must
// not be covered.
COLORREF PixelOf(HWND window, int x, int y) {
  HDC dc = GetDC(window);
  COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(window, dc);
  return colour;
}

TEST_F(BackgroundTest, BandsFromRedToBlueOnAKnownHeight) {
  TFormBackground background;
  background.BackgroundTopColor = RGB(255, 0, 0);
  background.BackgroundBottomColor = RGB(0, 0, 255);
  // Replaces the full-screen size from the constructor: 600 pixels make 150 bands of 4 rows,
  // numbered 0 to 149.
  background.SetBounds(0, 0, 64, 600);
  background.Show();
  background.Repaint();
  Settle(100);
  struct Case {
    int band;
    // Band 75 is half way: 255 / 2 = 127.5, cut to 127 for red and blue alike. In band 149 blue is
    // 255 * 149 / 150 = 253.3, cut to 253, and red is the remaining 1.7, cut to 1.
    COLORREF colour;
  } const cases[] = {{0, RGB(255, 0, 0)}, {75, RGB(127, 0, 127)}, {149, RGB(1, 0, 253)}};
  for (const Case& c : cases) {
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(PixelOf(background.Handle(), 10, 4 * c.band + row), c.colour) << "band " << c.band << " row " << row;
  }
}

TEST_F(BackgroundTest, PictureTextsAndShadows) {
  // A 100 × 20 bitmap, 24 bits per pixel.
  std::string bmp;
  // Both writers put the low byte first, as the bitmap format requires.
  auto u16 = [&](uint32_t v) { bmp.push_back(static_cast<char>(v)); bmp.push_back(static_cast<char>(v >> 8)); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  // A row takes 100 * 3 = 300 bytes, already a multiple of 4, so it needs no padding.
  const uint32_t row = 300, pixels = row * 20;
  // The pixels start at 54, after a file header of 14 bytes and an info header of 40.
  bmp += "BM"; u32(54 + pixels); u32(0); u32(54);
  u32(40); u32(100); u32(20); u16(1); u16(24); u32(0); u32(pixels); u32(0); u32(0); u32(0); u32(0);
  bmp.append(pixels, '\x40');
  const std::string picture = scratch_.Path("picture.bmp"), broken = scratch_.Path("broken.bmp");
  std::ofstream(picture, std::ios::binary) << bmp;
  // The extension and the first two letters fit, so the failure comes from loading the contents
  // and not from the choice by extension.
  std::ofstream(broken, std::ios::binary) << "BM not a bitmap";

  BackgroundLook look;
  look.TopFont = {"Arial", RGB(255, 255, 255), 24, 1};
  look.BottomFont = {"Arial", RGB(255, 255, 0), 12, 0};
  look.TopShadowVisible = true;
  look.TopShadowColor = RGB(0, 0, 0);
  struct Case {
    const char* name;
    std::string picture;
    int top_left;
  } const cases[] = {
      {"without a picture", "", 50},
      {"a picture that cannot be loaded: left out", broken, 50},
      {"a 100-pixel picture", picture, 142},
  };
  // A new window for each case: an image keeps its size after a failed load, so a shared one would
  // carry the last picture's width along.
  for (const Case& c : cases) {
    TFormBackground background;
    background.ApplyBackgroundSettings(look, c.picture, "Top & text", "Bottom");
    EXPECT_EQ(background.LabelTop.Left(), c.top_left) << c.name;
    EXPECT_EQ(background.LabelTop.Top(), 21) << c.name;
    EXPECT_EQ(background.LabelTopShadow.Left(), c.top_left + 3) << c.name;
    EXPECT_EQ(background.LabelTopShadow.Top(), 24) << c.name;
    EXPECT_TRUE(background.LabelTopShadow.Visible()) << c.name;
    EXPECT_FALSE(background.LabelBottomShadow.Visible()) << c.name << ": only the shadow is hidden";
    EXPECT_TRUE(background.LabelBottom.Visible()) << c.name;
    EXPECT_EQ(background.LabelTop.Caption(), "Top & text");
    EXPECT_FALSE(background.LabelTop.ShowAccelChar()) << "an ampersand is shown as it stands";
    EXPECT_EQ(background.LabelTopShadow.Font().Color(), RGB(0, 0, 0));
    EXPECT_EQ(background.LabelTop.Font().Color(), RGB(255, 255, 255));
    EXPECT_EQ(background.LabelBottom.Left(), (background.Width() - background.LabelBottom.Width()) / 2);
    // The 24 is the top text's distance of 21 plus the shadow's offset of 3.
    EXPECT_EQ(background.LabelBottom.Top(), background.Height() - background.LabelBottom.Height() - 24);
    EXPECT_EQ(background.Width(), GetSystemMetrics(SM_CXSCREEN));
  }
}

TEST_F(BackgroundTest, ActivatingTheBackgroundBringsTheWizardBack) {
  TFormSetup& f = Form();
  // The background finds the wizard through the application's main form; without this line it
  // would keep the activation.
  application_.SetMainForm(f);
  f.ShowBackgroundWindow();
  Settle(100);
  ASSERT_TRUE(IsWindowVisible(f.FormBackground->Handle()));
  EXPECT_EQ(GetActiveWindow(), f.Handle());
  // A click on the background activates it, and it hands the activation on.
  SetActiveWindow(f.FormBackground->Handle());
  // Gives the activation handler time to run before the active window is read.
  Settle(100);
  EXPECT_EQ(GetActiveWindow(), f.Handle());
}

}  // namespace
}  // namespace vantrell
