#include "engine/wizard/tree_images.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <set>
#include <vector>

namespace vantrell {
namespace {

// The pixels of picture `index` drawn over white, row by row.
std::vector<COLORREF> PixelsOf(const TImageList& list, int index) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  ReleaseDC(nullptr, screen);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all = {0, 0, 16, 16};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  list.Draw(dc, 0, 0, index);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

std::set<COLORREF> ColoursOf(const TImageList& list, int index) {
  std::vector<COLORREF> pixels = PixelsOf(list, index);
  return {pixels.begin(), pixels.end()};
}

TEST(TreeImagesTest, SixPicturesOfEachKind) {
  TImageList components(16, 16), checks(16, 16);
  AddComponentImages(components);
  AddCheckImages(checks);
  EXPECT_EQ(components.Count(), 6);
  EXPECT_EQ(checks.Count(), 6);
  // No two pictures alike, and none left blank.
  for (const TImageList* list : {&components, &checks}) {
    for (int i = 0; i < 6; ++i)
      for (int j = i + 1; j < 6; ++j) EXPECT_NE(PixelsOf(*list, i), PixelsOf(*list, j)) << i << " " << j;
  }
  for (int i = 0; i < 6; ++i) EXPECT_GE(ColoursOf(components, i).size(), 2u) << "node icon " << i;
}

TEST(TreeImagesTest, CheckStatesCanBeToldApart) {
  TImageList checks(16, 16);
  AddCheckImages(checks);
  const COLORREF green = RGB(0, 160, 0), grey = RGB(128, 128, 128), red = RGB(224, 0, 0),
                 light_grey = RGB(192, 192, 192);
  struct Case {
    int index;
    bool green, grey_fill, red;
  };
  const Case cases[] = {
      {kCheckEmpty, false, false, false},      {kCheckTicked, true, false, false},
      {kCheckGreyEmpty, false, true, false},   {kCheckGreyTicked, false, true, false},
      {kCheckCrossed, false, false, true},
  };
  EXPECT_EQ(ColoursOf(checks, kCheckBlank), (std::set<COLORREF>{RGB(255, 255, 255)}))
      << "the blank picture is all transparent";
  for (const Case& c : cases) {
    std::set<COLORREF> colours = ColoursOf(checks, c.index);
    EXPECT_EQ(colours.count(green) > 0, c.green) << c.index;
    EXPECT_EQ(colours.count(light_grey) > 0, c.grey_fill) << c.index;
    EXPECT_EQ(colours.count(red) > 0, c.red) << c.index;
  }
  EXPECT_GT(ColoursOf(checks, kCheckGreyTicked).count(grey), 0u);
}

}  // namespace
}  // namespace vantrell
