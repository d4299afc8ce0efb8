#pragma once
// A windowless picture: an icon drawn (with its mask, so transparently) to fill the image's
// bounds. The image does not own the icon: TIcon is the owning handle.

#include <windows.h>

#include "ui/control.h"

namespace vantrell {

// Owns an HICON and destroys it.
class TIcon {
 public:
  TIcon() = default;
  explicit TIcon(HICON icon) : icon_(icon) {}
  ~TIcon() { Reset(); }
  TIcon(TIcon&& other) noexcept : icon_(other.Release()) {}
  TIcon& operator=(TIcon&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  TIcon(const TIcon&) = delete;
  TIcon& operator=(const TIcon&) = delete;

  HICON Get() const { return icon_; }
  HICON Release() {
    HICON icon = icon_;
    icon_ = nullptr;
    return icon;
  }
  void Reset(HICON icon = nullptr) {
    if (icon_) DestroyIcon(icon_);
    icon_ = icon;
  }

 private:
  HICON icon_ = nullptr;
};

class TImage : public TGraphicControl {
 public:
  explicit TImage(TForm& form);

  // Not owned: the icon must stay alive while the image may paint it.
  HICON Icon() const { return icon_; }
  void SetIcon(HICON icon);

  void Paint(HDC dc) override;

 private:
  HICON icon_ = nullptr;
};

}  // namespace vantrell
