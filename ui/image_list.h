#pragma once
// A list of small pictures of one size (a common-controls image list), as tree views take them
// for node icons and state images. TImageList owns its list; a list of the system that must not
// be destroyed (the shell's small icons) is wrapped with TImageList::Shared.

#include <windows.h>
#include <commctrl.h>

namespace vantrell {

class TImageList {
 public:
  // An empty list of `width` × `height` pictures with masks (transparent where masked).
  TImageList(int width, int height);
  // Wraps a list that stays owned elsewhere: never destroyed by this object.
  static TImageList Shared(HIMAGELIST list);
  ~TImageList();
  TImageList(TImageList&& other) noexcept;
  TImageList& operator=(TImageList&& other) noexcept;
  TImageList(const TImageList&) = delete;
  TImageList& operator=(const TImageList&) = delete;

  HIMAGELIST Handle() const { return list_; }
  int Width() const;
  int Height() const;
  int Count() const;

  // Appends a copy of the icon; returns its index (-1 when it could not be added). The icon
  // stays the caller's.
  int AddIcon(HICON icon);
  // Appends the bitmap; pixels of `transparent` become the mask. The bitmap stays the caller's.
  int AddMasked(HBITMAP bitmap, COLORREF transparent);
  void Clear();

  // Draws picture `index` with its mask at (x, y).
  void Draw(HDC dc, int x, int y, int index) const;

 private:
  explicit TImageList(HIMAGELIST list, bool owned) : list_(list), owned_(owned) {}
  void Reset();

  HIMAGELIST list_ = nullptr;
  bool owned_ = true;
};

}  // namespace vantrell
