/* The demo's program: shows its command line; with /welcome (started at the end of the
   installation) it leaves a marker file beside itself instead, so a test can see it ran. */
#include <windows.h>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
  (void)instance;
  (void)previous;
  (void)show;
  if (lstrcmpiA(command_line, "/welcome") == 0) {
    char path[MAX_PATH + 16];
    DWORD n = GetModuleFileNameA(NULL, path, MAX_PATH);
    if (n > 0 && n < MAX_PATH) {
      lstrcatA(path, ".welcome");
      HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    }
    return 0;
  }
  MessageBoxA(NULL, command_line[0] ? command_line : "(no arguments)", "Vantrell Demo", MB_OK);
  return 0;
}
