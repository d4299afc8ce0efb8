// The About entry of the window's system menu and its box.
#include "engine/wizard/form_setup.h"

namespace vantrell {
namespace {

// Built into the engine, not taken from the package's messages.
constexpr const char* kAboutText =
    "This installation program was made with the Vantrell package builder.\r\n"
    "\r\n"
    "Vantrell Setup by Mirelda\r\n"
    "https://www.mirelda.example/";

}  // namespace

void TFormSetup::AddAboutEntry() {
  HMENU menu = GetSystemMenu(Handle(), FALSE);
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING, kAboutCommand, "About Vantrell");
  DrawMenuBar(Handle());
}

void TFormSetup::ShowAbout() { MessageBoxA(Handle(), kAboutText, Caption().c_str(), MB_OK); }

}  // namespace vantrell
