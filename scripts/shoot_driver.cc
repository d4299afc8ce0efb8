// Drives a running Setup.exe from another process for scripts/shoot-pages.sh, one step per run:
//   wait CLASS        until a visible top-level window of that class exists
//   click ID          the main window's button ID, as its WM_COMMAND (posted, so a modal loop
//                     started by the click does not hold this program)
//   toggle ID         a check box of the main window (BM_CLICK posted to it)
//   shown ID          until the main window's control ID is visible
//   picker-cancel     the folder picker's Cancel button
//   hide-main, show-main
// It works in the Wine virtual desktop named by SHOOT_DESKTOP (default "shot"), where Setup.exe
// runs. Exit code 0 on success, 1 when the window or control did not turn up within 20 s.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kMainClass = "TFormSetup";
constexpr const char* kPickerClass = "TFormDirSel";
constexpr int kPickerCancelId = 3;

// The virtual desktop may not exist yet when the first step starts.
bool OnDesktop() {
  static bool attached = false;
  if (attached) return true;
  const char* name = std::getenv("SHOOT_DESKTOP");
  HDESK desktop = OpenDesktopA(name && *name ? name : "shot", 0, FALSE, GENERIC_ALL);
  attached = desktop && SetThreadDesktop(desktop);
  return attached;
}

HWND Visible(const char* window_class) {
  HWND window = FindWindowA(window_class, nullptr);
  return window && IsWindowVisible(window) ? window : nullptr;
}

template <typename Condition>
bool WaitFor(Condition condition) {
  for (int i = 0; i < 400; ++i) {
    if (OnDesktop() && condition()) return true;
    Sleep(50);
  }
  return false;
}

bool PostCommand(HWND window, int id) {
  HWND control = GetDlgItem(window, id);
  if (!control) return false;
  return PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: shoot_driver wait CLASS | click ID | toggle ID | shown ID | picker-cancel | hide-main | show-main\n");
    return 2;
  }
  const char* command = argv[1];
  const int id = argc > 2 ? std::atoi(argv[2]) : 0;
  if (!std::strcmp(command, "wait")) return WaitFor([&] { return Visible(argv[2]) != nullptr; }) ? 0 : 1;
  HWND main = nullptr;
  if (!WaitFor([&] { return (main = FindWindowA(kMainClass, nullptr)) != nullptr; })) return 1;
  if (!std::strcmp(command, "click")) return PostCommand(main, id) ? 0 : 1;
  if (!std::strcmp(command, "toggle")) {
    HWND box = GetDlgItem(main, id);
    return box && PostMessageA(box, BM_CLICK, 0, 0) ? 0 : 1;
  }
  if (!std::strcmp(command, "shown")) {
    return WaitFor([&] { HWND c = GetDlgItem(main, id); return c && IsWindowVisible(c); }) ? 0 : 1;
  }
  if (!std::strcmp(command, "picker-cancel")) {
    HWND picker = nullptr;
    if (!WaitFor([&] { return (picker = Visible(kPickerClass)) != nullptr; })) return 1;
    return PostCommand(picker, kPickerCancelId) ? 0 : 1;
  }
  if (!std::strcmp(command, "hide-main")) return ShowWindowAsync(main, SW_HIDE) ? 0 : 0;
  if (!std::strcmp(command, "show-main")) return ShowWindowAsync(main, SW_SHOW) ? 0 : 0;
  std::fprintf(stderr, "unknown step %s\n", command);
  return 2;
}
