#pragma once
// The common controls library, loaded from the system folder on first use rather than linked:
// a library of that name beside the program must never be the one that runs.

#include <windows.h>
#include <commctrl.h>

namespace vantrell {

struct CommonControlsLibrary {
  BOOL(WINAPI* InitCommonControlsEx)(const INITCOMMONCONTROLSEX*);
  HIMAGELIST(WINAPI* ImageList_Create)(int, int, UINT, int, int);
  BOOL(WINAPI* ImageList_Destroy)(HIMAGELIST);
  BOOL(WINAPI* ImageList_GetIconSize)(HIMAGELIST, int*, int*);
  int(WINAPI* ImageList_GetImageCount)(HIMAGELIST);
  int(WINAPI* ImageList_ReplaceIcon)(HIMAGELIST, int, HICON);
  int(WINAPI* ImageList_AddMasked)(HIMAGELIST, HBITMAP, COLORREF);
  BOOL(WINAPI* ImageList_Remove)(HIMAGELIST, int);
  BOOL(WINAPI* ImageList_Draw)(HIMAGELIST, int, HDC, int, int, UINT);
};

// The loaded library's routines; throws Exception when it or one of them is missing.
const CommonControlsLibrary& CommonControls();

}  // namespace vantrell
