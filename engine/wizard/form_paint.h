#pragma once
// The window background of the main window (its FormPaint).

#include <windows.h>

namespace vantrell {

// Bands of four rows across `width`, from the highlight colour at the top toward the shadow
// colour, n = height div 4 of them (height being the outer height of the window). Paints
// nothing when `bits_per_pixel` (the depth of `dc`'s display) is below 15.
void PaintBands(HDC dc, int bits_per_pixel, int width, int height);

}  // namespace vantrell
