#include "ui/image.h"

namespace vantrell {

TImage::TImage(TForm& form) : TGraphicControl(form) { StoreBounds(0, 0, 105, 105); }

void TImage::SetIcon(HICON icon) {
  if (icon == icon_) return;
  icon_ = icon;
  Invalidate();
}

void TImage::Paint(HDC dc) {
  if (icon_) DrawIconEx(dc, 0, 0, icon_, Width(), Height(), 0, nullptr, DI_NORMAL);
}

}  // namespace vantrell
