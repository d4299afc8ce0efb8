#pragma once
// TFormBackground: the borderless full-screen window behind the wizard, with its colour bands,
// a picture and a text at the top left and a text centred at the bottom, each text with an
// optional shadow. Whenever it is activated it hands the focus back to the wizard.

#include <windows.h>

#include <string>

#include "engine/wizard/background_look.h"
#include "ui/form.h"
#include "ui/label.h"

namespace vantrell {

// A windowless picture of a bitmap, icon or enhanced metafile that sizes itself to the picture.
// A transparent bitmap leaves out the colour of its bottom-left pixel.
class TPictureImage : public TGraphicControl {
 public:
  explicit TPictureImage(TForm& form) : TGraphicControl(form) {}
  ~TPictureImage() override { Clear(); }

  // Loads the file by its extension (.bmp, .ico, .emf, .wmf); false, with no picture, when the
  // file cannot be loaded as that kind.
  bool LoadFromFile(const std::string& path);
  void Clear();
  bool Empty() const { return !bitmap_ && !icon_ && !metafile_; }
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool transparent);

  void Paint(HDC dc) override;

 private:
  void SizeToPicture(int width, int height);
  void PaintTransparentBitmap(HDC dc);

  HBITMAP bitmap_ = nullptr;
  HICON icon_ = nullptr;
  HENHMETAFILE metafile_ = nullptr;
  bool transparent_ = false;
};

class TFormBackground : public TForm {
 public:
  TFormBackground();

  void FormCreate();  // the size of the primary screen, at 0, 0
  void FormActivate();
  void FormPaint(HDC dc);

  // Colours, fonts and shadows from `look`, the picture from `picture_path` (empty: none; a
  // file that cannot be loaded leaves the picture out) and both texts; then ArrangeBackground.
  void ApplyBackgroundSettings(const BackgroundLook& look, const std::string& picture_path,
                               const std::string& top_text, const std::string& bottom_text);
  void ArrangeBackground();

  uint32_t BackgroundTopColor = 0, BackgroundBottomColor = 0;  // 0x00BBGGRR

  // In creation order, which is the painting order: the shadows under the picture and texts.
  TLabel LabelBottomShadow;
  TLabel LabelTopShadow;
  TPictureImage Image;
  TLabel LabelTop;
  TLabel LabelBottom;
};

}  // namespace vantrell
