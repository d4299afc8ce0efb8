/* Stand-in for the uninstaller until the real one exists: it says what it was asked to do. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  MessageBoxA(NULL, command_line, "UnPentaro (stand-in): installation log", MB_OK);
  return 0;
}
