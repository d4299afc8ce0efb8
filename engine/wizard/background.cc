/*
 * Draws the window behind the wizard and loads the picture shown on it. ApplyBackgroundSettings
 * takes over colours and fonts, lets the image load its file and resize itself, sets the texts,
 * and only then calls ArrangeBackground, which depends on the resulting sizes. The image owns at
 * most one GDI handle at a time, and painting chooses its method by which handle is set. The
 * gradient colours are kept in the form and read again at each paint. Activation is passed on to
 * the application's main form when that is visible.
 */
#include "engine/wizard/background.h"

#include <vector>

#include "core/util/ansi_case.h"
#include "engine/wizard/form_paint.h"
#include "ui/application.h"

namespace vantrell {
namespace {

// The window class other processes find the background by.
constexpr const char* kBackgroundWindowClass = "TFormBackground";

// Separators are searched along with the dot, so a dot in a folder name does not count:
// "C:\a.b\file" stops at the backslash and gives "", while "X.BMP" gives ".bmp".
std::string ExtensionOf(const std::string& path) {
  size_t dot = path.find_last_of(".\\/:");
  if (dot == std::string::npos || path[dot] != '.') return "";
  return AnsiLowerCase(path.substr(dot));
}

// Every failure gives an empty vector, so the caller cannot tell it from an empty file.
std::vector<BYTE> ReadWholeFile(const std::string& path) {
  std::vector<BYTE> bytes;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  DWORD size = GetFileSize(file, nullptr);
  DWORD read = 0;
  // Files of 64 MiB or more are not read. A short read below also counts as failure, so no partly
  // filled buffer is returned.
  if (size != INVALID_FILE_SIZE && size < (64u << 20)) {
    bytes.resize(size);
    if (!ReadFile(file, bytes.data(), size, &read, nullptr) || read != size) bytes.clear();
  }
  CloseHandle(file);
  return bytes;
}

// Low byte first: D7 CD gives 0xCDD7. The caller must make sure that `at + 1` is inside the
// vector.
uint16_t U16(const std::vector<BYTE>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A Windows metafile, with or without the placeable header that gives its size in inches.
HENHMETAFILE LoadWindowsMetafile(const std::string& path, SIZE& size) {
  std::vector<BYTE> bytes = ReadWholeFile(path);
  constexpr size_t kPlaceableSize = 22;
  size_t start = 0;
  size = {0, 0};
  // The size test comes first and covers all the offsets read below, the last of which is byte 15.
  if (bytes.size() > kPlaceableSize && U16(bytes, 0) == 0xCDD7 && U16(bytes, 2) == 0x9AC6) {
    // The corners are signed 16-bit values, so the casts matter: a left edge of -100 is stored as
    // 0xFF9C. With a right edge of 1340 the width is 1440, and at 1440 units per inch that makes
    // 96 pixels.
    int width = static_cast<int16_t>(U16(bytes, 10)) - static_cast<int16_t>(U16(bytes, 6));
    int height = static_cast<int16_t>(U16(bytes, 12)) - static_cast<int16_t>(U16(bytes, 8));
    int inch = U16(bytes, 14);
    // With zero units per inch the size stays 0, 0, and LoadFromFile falls back on the bounds of
    // the converted metafile.
    if (inch > 0) size = {MulDiv(width, 96, inch), MulDiv(height, 96, inch)};
    start = kPlaceableSize;
  }
  if (bytes.size() <= start) return nullptr;
  // The placeable header is not part of the metafile proper and must be skipped. The result is an
  // enhanced metafile, so .wmf and .emf share one handle, one paint path and one way of deletion.
  return SetWinMetaFileBits(static_cast<UINT>(bytes.size() - start), bytes.data() + start, nullptr, nullptr);
}

}  // namespace

// --- TPictureImage

void TPictureImage::Clear() {
  // Each kind of handle has its own release function. Setting them to null afterwards makes a
  // repeated call harmless, as when the destructor follows an explicit Clear.
  if (bitmap_) DeleteObject(bitmap_);
  if (icon_) DestroyIcon(icon_);
  if (metafile_) DeleteEnhMetaFile(metafile_);
  bitmap_ = nullptr;
  icon_ = nullptr;
  metafile_ = nullptr;
}

// A dimension that is zero or negative keeps its present value: 0 by 20 on an 8 by 8 image gives 8
// by 20.
void TPictureImage::SizeToPicture(int width, int height) {
  SetBounds(Left(), Top(), width > 0 ? width : Width(), height > 0 ? height : Height());
  Invalidate();
}

bool TPictureImage::LoadFromFile(const std::string& path) {
  // The old picture goes first, so a failed load or an unknown extension leaves none. The
  // control's bounds are not reset.
  Clear();
  std::string extension = ExtensionOf(path);
  if (extension == ".bmp") {
    bitmap_ = static_cast<HBITMAP>(LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
    BITMAP info = {};
    if (bitmap_ && GetObjectA(bitmap_, sizeof info, &info)) SizeToPicture(info.bmWidth, info.bmHeight);
  } else if (extension == ".ico") {
    icon_ = static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE | LR_DEFAULTSIZE));
    ICONINFO info = {};
    // GetIconInfo creates two bitmaps that belong to the caller; they are deleted below once the
    // size has been read.
    if (icon_ && GetIconInfo(icon_, &info)) {
      BITMAP mask = {};
      GetObjectA(info.hbmMask, sizeof mask, &mask);
      // A mask without a colour bitmap holds both halves, one over the other.
      SizeToPicture(mask.bmWidth, info.hbmColor ? mask.bmHeight : mask.bmHeight / 2);
      if (info.hbmColor) DeleteObject(info.hbmColor);
      if (info.hbmMask) DeleteObject(info.hbmMask);
    }
  } else if (extension == ".emf") {
    metafile_ = GetEnhMetaFileA(path.c_str());
    ENHMETAHEADER header = {};
    if (metafile_ && GetEnhMetaFileHeader(metafile_, sizeof header, &header)) {
      // The bounds include their last row and column, hence the 1 added: 0 to 99 is 100 pixels.
      SizeToPicture(header.rclBounds.right - header.rclBounds.left + 1,
                    header.rclBounds.bottom - header.rclBounds.top + 1);
    }
  } else if (extension == ".wmf") {
    SIZE size = {};
    metafile_ = LoadWindowsMetafile(path, size);
    ENHMETAHEADER header = {};
    if (metafile_ && size.cx <= 0 && GetEnhMetaFileHeader(metafile_, sizeof header, &header))
      size = {header.rclBounds.right - header.rclBounds.left + 1, header.rclBounds.bottom - header.rclBounds.top + 1};
    if (metafile_) SizeToPicture(size.cx, size.cy);
  }
  return !Empty();
}

void TPictureImage::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Invalidate();
}

// Bitmaps are copied pixel for pixel, while icons and metafiles are stretched to the control's
// size. Transparency is applied to bitmaps only.
void TPictureImage::Paint(HDC dc) {
  if (bitmap_) {
    if (transparent_) {
      PaintTransparentBitmap(dc);
      return;
    }
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap_);
    BitBlt(dc, 0, 0, Width(), Height(), source, 0, 0, SRCCOPY);
    SelectObject(source, old);
    DeleteDC(source);
  } else if (icon_) {
    DrawIconEx(dc, 0, 0, icon_, Width(), Height(), 0, nullptr, DI_NORMAL);
  } else if (metafile_) {
    RECT rect = {0, 0, Width(), Height()};
    PlayEnhMetaFile(dc, metafile_, &rect);
  }
}

// The key colour is that of the bottom-left pixel: a mask marks it, and the picture is laid
// over the background with it cut out.
void TPictureImage::PaintTransparentBitmap(HDC dc) {
  const int w = Width(), h = Height();
  HDC source = CreateCompatibleDC(dc);
  HGDIOBJ old_source = SelectObject(source, bitmap_);
  COLORREF key = GetPixel(source, 0, h - 1);

  HDC mask = CreateCompatibleDC(dc);
  HBITMAP mask_bitmap = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ old_mask = SelectObject(mask, mask_bitmap);
  // When a colour bitmap is copied to a monochrome one, pixels equal to the source's background
  // colour become 1 and the rest 0. The key must therefore be set on `source` before the copy.
  SetBkColor(source, key);
  BitBlt(mask, 0, 0, w, h, source, 0, 0, SRCCOPY);  // 1 where the key colour is

  // A copy of the picture with the key colour turned black, to be ORed over the cut-out.
  HDC picture = CreateCompatibleDC(dc);
  // Made compatible with `dc`, not with `picture`: a new memory DC holds a monochrome bitmap, and
  // the copy would lose its colours.
  HBITMAP picture_bitmap = CreateCompatibleBitmap(dc, w, h);
  HGDIOBJ old_picture = SelectObject(picture, picture_bitmap);
  BitBlt(picture, 0, 0, w, h, source, 0, 0, SRCCOPY);
  // In a copy from monochrome to colour, 1 takes the target's background colour and 0 its text
  // colour. The mask has to arrive as pure white and black for the bit operations to work.
  SetBkColor(picture, RGB(255, 255, 255));
  SetTextColor(picture, RGB(0, 0, 0));
  BitBlt(picture, 0, 0, w, h, mask, 0, 0, 0x00220326);  // DSna: black where the mask is set

  SetBkColor(dc, RGB(255, 255, 255));
  SetTextColor(dc, RGB(0, 0, 0));
  // For a background B and a picture pixel P: at the key colour B AND white is B, and B OR black
  // stays B; elsewhere B AND black is black, and black OR P is P.
  BitBlt(dc, 0, 0, w, h, mask, 0, 0, SRCAND);  // black where the picture shows
  BitBlt(dc, 0, 0, w, h, picture, 0, 0, SRCPAINT);

  // A bitmap cannot be deleted while it is selected into a DC, so the old object goes back first.
  SelectObject(picture, old_picture);
  DeleteObject(picture_bitmap);
  DeleteDC(picture);
  SelectObject(mask, old_mask);
  DeleteObject(mask_bitmap);
  DeleteDC(mask);
  SelectObject(source, old_source);
  DeleteDC(source);
}

// --- TFormBackground

TFormBackground::TFormBackground()
    : TForm(kBackgroundWindowClass),
      LabelBottomShadow(*this),
      LabelTopShadow(*this),
      Image(*this),
      LabelTop(*this),
      LabelBottom(*this) {
  SetBorderStyle(TBorderStyle::kNone);
  SetCenterOnShow(false);
  LabelBottomShadow.SetBounds(49, 56, 0, 0);
  LabelTopShadow.SetBounds(49, 28, 0, 0);
  // The 8 by 8 size remains when no picture is loaded and then decides where the top text begins.
  Image.SetBounds(21, 21, 8, 8);
  LabelTop.SetBounds(42, 21, 0, 0);
  LabelBottom.SetBounds(42, 49, 0, 0);
  for (TLabel* label : {&LabelBottomShadow, &LabelTopShadow, &LabelTop, &LabelBottom}) {
    label->SetTransparent(true);
    label->SetShowAccelChar(false);
    label->SetAutoSize(true);
  }
  LabelBottomShadow.SetAlignment(TAlignment::kCenter);
  LabelBottom.SetAlignment(TAlignment::kCenter);
  OnPaint = [this](HDC dc) { FormPaint(dc); };
  OnActivate = [this] { FormActivate(); };
  FormCreate();
}

void TFormBackground::FormCreate() { SetBounds(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)); }

void TFormBackground::FormActivate() {
  TApplication* application = TApplication::Instance();
  TForm* wizard = application ? application->MainForm() : nullptr;
  // Without a visible wizard the activation stays here. The test against `this` keeps the window
  // from activating itself again.
  if (!wizard || wizard == this || !wizard->Handle() || !IsWindowVisible(wizard->Handle())) return;
  SetForegroundWindow(wizard->Handle());
  SetActiveWindow(wizard->Handle());
}

void TFormBackground::FormPaint(HDC dc) {
  // The mask drops the top byte, leaving the three colour bytes.
  PaintGradient(dc, BackgroundTopColor & 0xFFFFFF, BackgroundBottomColor & 0xFFFFFF, Width(), Height());
}

void TFormBackground::ApplyBackgroundSettings(const BackgroundLook& look, const std::string& picture_path,
                                              const std::string& top_text, const std::string& bottom_text) {
  BackgroundTopColor = look.TopColor;
  BackgroundBottomColor = look.BottomColor;
  auto font_of = [](const BackgroundFontLook& f) {
    TFont font;
    font.SetName(f.Name);
    font.SetColor(f.Color);
    font.SetSize(f.Points);
    font.SetStyle(f.Style);
    return font;
  };
  TFont top = font_of(look.TopFont);
  LabelTop.SetFont(top);
  LabelTopShadow.SetVisible(look.TopShadowVisible);
  // The same font object is reused, so a shadow differs from its text only in colour.
  top.SetColor(look.TopShadowColor);
  LabelTopShadow.SetFont(top);
  TFont bottom = font_of(look.BottomFont);
  LabelBottom.SetFont(bottom);
  LabelBottomShadow.SetVisible(look.BottomShadowVisible);
  bottom.SetColor(look.BottomShadowColor);
  LabelBottomShadow.SetFont(bottom);

  // A picture that cannot be loaded is left out: the background is whole without it.
  if (!picture_path.empty() && Image.LoadFromFile(picture_path)) Image.SetTransparent(look.ImageTransparent);

  // The labels size themselves to font and caption, so both must be set before ArrangeBackground
  // measures them.
  LabelTop.SetCaption(top_text);
  LabelTopShadow.SetCaption(top_text);
  LabelBottom.SetCaption(bottom_text);
  LabelBottomShadow.SetCaption(bottom_text);
  ArrangeBackground();
  if (Handle()) ::InvalidateRect(Handle(), nullptr, TRUE);
}

void TFormBackground::ArrangeBackground() {
  // The gap right of the picture equals its left margin: 2 * 21 + 8 = 50 without a picture, 2 * 21
  // + 100 = 142 with one 100 pixels wide.
  LabelTop.SetLeft(2 * Image.Left() + Image.Width());
  LabelTopShadow.SetBounds(LabelTop.Left() + 3, LabelTop.Top() + 3, LabelTopShadow.Width(), LabelTopShadow.Height());
  LabelBottom.SetLeft((Width() - LabelBottom.Width()) / 2);
  // The 3 is the shadow's offset: the text ends 21 + 3 = 24 pixels above the lower edge, and a
  // shadow of the same height ends 21 above it.
  LabelBottom.SetTop(Height() - LabelBottom.Height() - LabelTop.Top() - 3);
  LabelBottomShadow.SetBounds(LabelBottom.Left() + 3, LabelBottom.Top() + 3, LabelBottomShadow.Width(),
                              LabelBottomShadow.Height());
}

}  // namespace vantrell
