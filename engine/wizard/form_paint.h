#pragma once
// The banded window backgrounds of the main window and the background window.

#include <windows.h>

namespace vantrell {

// Bands of four rows across `width`, from the highlight colour at the top toward the shadow
// colour, n = height div 4 of them (height being the outer height of the window). Paints
// nothing when `bits_per_pixel` (the depth of `dc`'s display) is below 15.
void PaintBands(HDC dc, int bits_per_pixel, int width, int height);

// Bands of four rows across `width`, n = height div 4 of them, band i blending the low three
// bytes of `top` and `bottom` as (top * (n - i) + bottom * i) div n; band 0 is `top` exactly.
void PaintGradient(HDC dc, COLORREF top, COLORREF bottom, int width, int height);

}  // namespace vantrell
