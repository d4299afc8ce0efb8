#include "ui/common_controls.h"

#include "core/util/exceptions.h"
#include "ui/system_library.h"

namespace vantrell {
namespace {

template <class Routine>
void LookUp(HMODULE module, const char* name, Routine& routine) {
  routine = reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  if (!routine) throw Exception(std::string("The common controls library has no routine ") + name);
}

CommonControlsLibrary Load() {
  const HMODULE module = LoadSystemLibrary("comctl32.dll");
  if (!module) throw Exception("The common controls library comctl32.dll cannot be loaded");
  CommonControlsLibrary library;
  LookUp(module, "InitCommonControlsEx", library.InitCommonControlsEx);
  LookUp(module, "ImageList_Create", library.ImageList_Create);
  LookUp(module, "ImageList_Destroy", library.ImageList_Destroy);
  LookUp(module, "ImageList_GetIconSize", library.ImageList_GetIconSize);
  LookUp(module, "ImageList_GetImageCount", library.ImageList_GetImageCount);
  LookUp(module, "ImageList_ReplaceIcon", library.ImageList_ReplaceIcon);
  LookUp(module, "ImageList_AddMasked", library.ImageList_AddMasked);
  LookUp(module, "ImageList_Remove", library.ImageList_Remove);
  LookUp(module, "ImageList_Draw", library.ImageList_Draw);
  return library;
}

}  // namespace

const CommonControlsLibrary& CommonControls() {
  // Stays loaded for the life of the process, like a linked library.
  static const CommonControlsLibrary library = Load();
  return library;
}

}  // namespace vantrell
