#include "ui/edit.h"

#include "ui/form.h"

namespace vantrell {

// --- TCustomEdit

void TCustomEdit::SetReadOnly(bool read_only) {
  read_only_ = read_only;
  if (Handle()) SendMessageA(Handle(), EM_SETREADONLY, read_only, 0);
}

void TCustomEdit::SetMaxLength(int length) {
  max_length_ = length > 0 ? length : 0;
  if (Handle()) SendMessageA(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(max_length_), 0);
}

bool TCustomEdit::Reflected(UINT message, WPARAM w_param, LPARAM, LRESULT& result) {
  if (message != WM_COMMAND || HIWORD(w_param) != EN_CHANGE) return false;
  if (OnChange) OnChange();
  result = 0;
  return true;
}

// --- TEdit

TEdit::TEdit(TForm& form, int id) : TCustomEdit(form, id) {
  StoreBounds(0, 0, 121, FontHeight());
  CreateHandle("EDIT", ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
}

int TEdit::FontHeight() const {
  if (!Form()) return Height();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Form()->FontHandle());
  TEXTMETRICA metrics = {};
  GetTextMetricsA(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // A sunken border takes four pixels above and four below the text.
  return metrics.tmHeight + 8 * GetSystemMetrics(SM_CYBORDER);
}

void TEdit::SetAutoSize(bool auto_size) {
  auto_size_ = auto_size;
  if (auto_size) SetHeight(FontHeight());
}

void TEdit::BoundsChanged(const RECT& old_bounds) {
  if (auto_size_ && Form()) {
    int height = FontHeight();
    if (Height() != height) {
      SetHeight(height);  // notifies again with the fixed height
      return;
    }
  }
  TCustomEdit::BoundsChanged(old_bounds);
}

// --- TMemo

TMemo::TMemo(TForm& form, int id) : TMemo(form, id, "EDIT", 0) {}

TMemo::TMemo(TForm& form, int id, const char* class_name, DWORD style) : TCustomEdit(form, id) {
  StoreBounds(0, 0, 185, 89);
  CreateHandle(class_name, style | ES_MULTILINE | ES_AUTOVSCROLL, WS_EX_CLIENTEDGE);
}

void TMemo::SetVerticalScrollBar(bool shown) {
  vertical_scroll_bar_ = shown;
  if (!Handle()) return;
  LONG_PTR style = GetWindowLongPtrA(Handle(), GWL_STYLE);
  style = shown ? (style | WS_VSCROLL) : (style & ~static_cast<LONG_PTR>(WS_VSCROLL));
  SetWindowLongPtrA(Handle(), GWL_STYLE, style);
  SetWindowPos(Handle(), nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ShowScrollBar(Handle(), SB_VERT, shown);
}

int TMemo::LineCount() const {
  return Handle() ? static_cast<int>(SendMessageA(Handle(), EM_GETLINECOUNT, 0, 0)) : 0;
}

bool TMemo::WantsKey(int vk) const {
  if (vk == VK_RETURN) return want_returns_;
  // Escape and Tab belong to the form.
  if (vk == VK_ESCAPE || vk == VK_TAB) return false;
  return TCustomEdit::WantsKey(vk);
}

}  // namespace vantrell
