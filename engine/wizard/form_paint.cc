// The window background: bands of four rows from the highlight colour at the top toward the
// shadow colour, counted over the outer height of the window.
#include "engine/wizard/form_paint.h"

#include "engine/wizard/form_setup.h"

namespace vantrell {

void PaintBands(HDC dc, int bits_per_pixel, int width, int height) {
  // Below 15 bits per pixel the bands would dither: the window keeps its plain colour.
  if (bits_per_pixel < 15) return;
  PaintGradient(dc, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW), width, height);
}

void PaintGradient(HDC dc, COLORREF a, COLORREF b, int width, int height) {
  int n = height / 4;
  if (n <= 0) return;
  // Only the bands that meet the area being painted: a caption that changes for every file of
  // an installation repaints a strip of the window, not all of it.
  int first = 0, last = n - 1;
  RECT clip;
  if (GetClipBox(dc, &clip) != ERROR && clip.bottom > clip.top) {
    first = clip.top > 5 ? (clip.top - 5) / 4 : 0;  // band i covers rows 4i to 4i + 4
    last = clip.bottom > 0 ? (clip.bottom - 1) / 4 : -1;
    if (last > n - 1) last = n - 1;
  }
  HGDIOBJ old_pen = SelectObject(dc, GetStockObject(NULL_PEN));
  for (int i = first; i <= last; ++i) {
    COLORREF colour = 0;
    for (int k = 0; k < 3; ++k) {
      int shift = 8 * k;
      int a_k = static_cast<int>((a >> shift) & 0xFF);
      int b_k = static_cast<int>((b >> shift) & 0xFF);
      colour |= static_cast<COLORREF>((a_k * (n - i) + b_k * i) / n) << shift;
    }
    HBRUSH brush = CreateSolidBrush(colour);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    // With no pen, Rectangle fills up to but not including its right and bottom edges.
    Rectangle(dc, 0, 4 * i, width + 1, 4 * i + 5);
    SelectObject(dc, old_brush);
    DeleteObject(brush);
  }
  SelectObject(dc, old_pen);
}

void TFormSetup::FormPaint(HDC dc) { PaintBands(dc, GetDeviceCaps(dc, BITSPIXEL), Width(), Height()); }

}  // namespace vantrell
