#pragma once
// A label that looks like a hyperlink and opens its address through the shell when clicked
// with any mouse button. Holding a button down on it shows ColorClick until the button is
// released or the pointer leaves; a release outside the label opens nothing.

#include <string>

#include "ui/label.h"

namespace vantrell {

inline constexpr TColor kClBlue = 0xFF0000;  // 0x00BBGGRR
inline constexpr TColor kClRed = 0x0000FF;

class TURLLabel : public TLabel {
 public:
  // Blue, underlined "Courier New", the hand pointer, the caption "Click me!" and a default
  // address that every use replaces.
  explicit TURLLabel(TForm& form);

  TColor ColorNormal() const { return color_normal_; }
  void SetColorNormal(TColor color) { color_normal_ = color; }
  TColor ColorMoveOver() const { return color_move_over_; }
  void SetColorMoveOver(TColor color) { color_move_over_ = color; }
  TColor ColorClick() const { return color_click_; }
  void SetColorClick(TColor color) { color_click_ = color; }
  // What a click opens; empty: the caption.
  const std::string& URL() const { return url_; }
  void SetURL(const std::string& url) { url_ = url; }
  // A button went down on the label and has not been released.
  bool Pressed() const { return pressed_; }

  // These replace the label's handling: OnMouseDown and OnMouseUp are not raised.
  void MouseDown(TMouseButton button, int x, int y) override;
  void MouseUp(TMouseButton button, int x, int y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseCaptureLost() override;

 private:
  TColor color_normal_ = kClBlue;
  TColor color_move_over_ = kClBlue;
  TColor color_click_ = kClRed;
  std::string url_ = "https://www.mirelda.example/";
  bool pressed_ = false;
};

}  // namespace vantrell
