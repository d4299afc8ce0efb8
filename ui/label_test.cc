#include "ui/label.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;
using ui_test::LineHeight;
using ui_test::TextExtent;

using LabelTest = FormTest;

TEST_F(LabelTest, AutoSizeFollowsTheText) {
  struct Case {
    const char* name;
    const char* caption;
    bool show_accel_char;
    const char* measured;
  };
  const Case cases[] = {
      {"plain text", "Mirelda Product 1.0", true, "Mirelda Product 1.0"},
      {"accelerator mark takes no room", "&Install", true, "Install"},
      {"double mark shows one", "Fish && Chips", true, "Fish & Chips"},
      {"marks as they stand", "Fish && Chips", false, "Fish && Chips"},
      {"empty text has a blank's width", "", true, " "},
  };
  for (const Case& c : cases) {
    TLabel label(form);
    label.SetBounds(7, 70, 10, 10);
    label.SetShowAccelChar(c.show_accel_char);
    label.SetCaption(c.caption);
    SIZE expected = TextExtent(form.Font().Handle(), c.measured);
    EXPECT_EQ(label.Width(), expected.cx) << c.name;
    EXPECT_EQ(label.Height(), LineHeight(form.FontHandle())) << c.name;
    EXPECT_EQ(label.Left(), 7) << c.name;
    EXPECT_EQ(label.Top(), 70) << c.name;
  }
}

TEST_F(LabelTest, SizeFollowsTheFont) {
  TLabel label(form);
  label.SetCaption("Bold or not");
  int normal = label.Width();
  label.SetFontStyle(kFontBold | kFontUnderline);
  TFont bold = form.Font();
  bold.SetStyle(kFontBold | kFontUnderline);
  EXPECT_EQ(label.Width(), TextExtent(bold.Handle(), "Bold or not").cx);
  EXPECT_GT(label.Width(), normal);
  label.SetFontName("Courier New");
  TFont courier = bold;
  courier.SetName("Courier New");
  EXPECT_EQ(label.Width(), TextExtent(courier.Handle(), "Bold or not").cx);
}

TEST_F(LabelTest, WordWrapKeepsTheWidthAndGrowsDown) {
  TLabel label(form);
  label.SetWordWrap(true);
  label.SetBounds(259, 126, 80, 10);
  label.SetCaption("Installs the product with all of its parts on this computer");
  EXPECT_EQ(label.Width(), 80);
  int line = LineHeight(form.FontHandle());
  EXPECT_GT(label.Height(), 2 * line);
  EXPECT_EQ(label.Height() % line, 0);
}

TEST_F(LabelTest, FixedSizeWithoutAutoSize) {
  TLabel label(form);
  label.SetAutoSize(false);
  label.SetBounds(259, 126, 246, 134);
  label.SetCaption("A long hint text that would not fit one line of a small label at all");
  EXPECT_EQ(label.Width(), 246);
  EXPECT_EQ(label.Height(), 134);
}

TEST_F(LabelTest, RightAlignedKeepsItsRightEdge) {
  TLabel label(form);
  label.SetAlignment(TAlignment::kRight);
  label.SetCaption("short");
  label.SetLeft(200);
  int right = label.Left() + label.Width();
  label.SetCaption("a good deal longer");
  EXPECT_EQ(label.Left() + label.Width(), right);
  EXPECT_LT(label.Left(), 200);
}

TEST_F(LabelTest, CentredTextInAFixedWidth) {
  TLabel label(form);
  label.SetAutoSize(false);
  label.SetAlignment(TAlignment::kCenter);
  label.SetTransparent(true);
  label.SetBounds(7, 112, 498, 15);
  label.SetFontColor(RGB(0, 0, 255));
  label.SetCaption("MMMM");
  ShowForm();
  // The text's blue pixels lie around the middle of the label.
  HDC dc = GetDC(form.Handle());
  int first = -1, last = -1;
  for (int x = 7; x < 505; ++x) {
    for (int y = 112; y < 127; ++y) {
      if (GetPixel(dc, x, y) == RGB(0, 0, 255)) {
        if (first < 0) first = x;
        last = x;
      }
    }
  }
  ReleaseDC(form.Handle(), dc);
  ASSERT_GE(first, 0);
  int middle = (first + last) / 2;
  EXPECT_LE(std::abs(middle - 256), 2) << first << ".." << last;
}

TEST_F(LabelTest, LongHintOfTheWindowFont) {
  // LabelHint of the main window: transparent, wrapped, fixed size.
  TLabel hint(form);
  hint.SetAutoSize(false);
  hint.SetWordWrap(true);
  hint.SetTransparent(true);
  hint.SetBounds(259, 126, 246, 134);
  hint.SetCaption("Mirelda\rhttp://www.example.com/");
  EXPECT_TRUE(hint.Transparent());
  EXPECT_EQ(hint.Caption(), "Mirelda\rhttp://www.example.com/");
  EXPECT_EQ(hint.Font(), form.Font()) << "a label starts with its form's font";
}

}  // namespace
}  // namespace vantrell
