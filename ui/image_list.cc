#include "ui/image_list.h"

#include <string>

#include "core/util/exceptions.h"
#include "ui/common_controls.h"

namespace vantrell {

TImageList::TImageList(int width, int height)
    : list_(CommonControls().ImageList_Create(width, height, ILC_COLOR24 | ILC_MASK, 0, 4)) {
  if (!list_) {
    throw Exception("Cannot create an image list of " + std::to_string(width) + " x " +
                    std::to_string(height) + " pictures");
  }
}

TImageList TImageList::Shared(HIMAGELIST list) { return TImageList(list, false); }

TImageList::~TImageList() { Reset(); }

TImageList::TImageList(TImageList&& other) noexcept : list_(other.list_), owned_(other.owned_) {
  other.list_ = nullptr;
}

TImageList& TImageList::operator=(TImageList&& other) noexcept {
  if (this != &other) {
    Reset();
    list_ = other.list_;
    owned_ = other.owned_;
    other.list_ = nullptr;
  }
  return *this;
}

void TImageList::Reset() {
  if (list_ && owned_) CommonControls().ImageList_Destroy(list_);
  list_ = nullptr;
}

int TImageList::Width() const {
  int width = 0, height = 0;
  if (list_) CommonControls().ImageList_GetIconSize(list_, &width, &height);
  return width;
}

int TImageList::Height() const {
  int width = 0, height = 0;
  if (list_) CommonControls().ImageList_GetIconSize(list_, &width, &height);
  return height;
}

int TImageList::Count() const { return list_ ? CommonControls().ImageList_GetImageCount(list_) : 0; }

int TImageList::AddIcon(HICON icon) {
  return list_ && icon ? CommonControls().ImageList_ReplaceIcon(list_, -1, icon) : -1;
}

int TImageList::AddMasked(HBITMAP bitmap, COLORREF transparent) {
  return list_ && bitmap ? CommonControls().ImageList_AddMasked(list_, bitmap, transparent) : -1;
}

void TImageList::Clear() {
  if (list_) CommonControls().ImageList_Remove(list_, -1);
}

void TImageList::Draw(HDC dc, int x, int y, int index) const {
  if (list_) CommonControls().ImageList_Draw(list_, index, dc, x, y, ILD_TRANSPARENT);
}

}  // namespace vantrell
