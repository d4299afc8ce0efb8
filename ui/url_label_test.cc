#include "ui/url_label.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>

#include <cstring>
#include <fstream>
#include <string>

#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The slot of this program's import table through which it calls `function` of `library`.
void** ImportSlot(const char* library, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(GetModuleHandleA(nullptr));
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (imports.VirtualAddress == 0) return nullptr;
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name; ++d) {
    // The names stay in the lookup table; the slots hold addresses once the program is loaded.
    if (lstrcmpiA(reinterpret_cast<const char*>(base + d->Name), library) != 0 || !d->OriginalFirstThunk) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* by_name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(by_name->Name), function) == 0)
        return reinterpret_cast<void**>(&slots->u1.Function);
    }
  }
  return nullptr;
}

void SetSlot(void** slot, void* value) {
  DWORD protection = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection);
  *slot = value;
  VirtualProtect(slot, sizeof *slot, protection, &protection);
}

// Counts the calls that ask the shell to open something, and passes each on. A case that must
// open nothing then knows at once that nothing was asked for, where it would otherwise wait to
// see whether a process shows up late.
class ShellOpenCounter {
 public:
  ShellOpenCounter() {
    calls_ = 0;
    execute_slot_ = Redirect("ShellExecuteA", reinterpret_cast<void*>(&CountedExecute), execute_);
    execute_ex_slot_ = Redirect("ShellExecuteExA", reinterpret_cast<void*>(&CountedExecuteEx), execute_ex_);
  }
  ~ShellOpenCounter() {
    if (execute_slot_) SetSlot(execute_slot_, execute_);
    if (execute_ex_slot_) SetSlot(execute_ex_slot_, execute_ex_);
  }
  ShellOpenCounter(const ShellOpenCounter&) = delete;
  ShellOpenCounter& operator=(const ShellOpenCounter&) = delete;

  bool Counting() const { return execute_slot_ != nullptr; }
  int Calls() const { return calls_; }

 private:
  // Points the import of `function` at `counted`, keeping the real one in `real`.
  static void** Redirect(const char* function, void* counted, void*& real) {
    void** slot = ImportSlot("shell32.dll", function);
    if (slot) {
      real = *slot;
      SetSlot(slot, counted);
    }
    return slot;
  }

  static HINSTANCE WINAPI CountedExecute(HWND window, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                         LPCSTR folder, INT show) {
    ++calls_;
    return reinterpret_cast<decltype(&ShellExecuteA)>(execute_)(window, verb, file, parameters, folder, show);
  }
  static BOOL WINAPI CountedExecuteEx(SHELLEXECUTEINFOA* info) {
    ++calls_;
    return reinterpret_cast<decltype(&ShellExecuteExA)>(execute_ex_)(info);
  }

  static inline int calls_ = 0;
  static inline void* execute_ = nullptr;
  static inline void* execute_ex_ = nullptr;
  void** execute_slot_ = nullptr;
  void** execute_ex_slot_ = nullptr;
};

// A link whose target is a batch file that leaves a marker file when the shell opens it, so a
// test sees whether a click opened the target.
class URLLabelTest : public FormTest {
 protected:
  URLLabelTest() : link(form) {
    link.SetLeft(120);
    link.SetTop(7);
    link.SetTransparent(true);
    link.SetCaption("Product 1.0");
    NewTarget();
  }
  ~URLLabelTest() override { RemoveTarget(); }
  void SetUp() override { ASSERT_TRUE(shell.Counting()) << "ShellExecuteA is not called through the import table"; }

  // A batch file of its own and its marker (an earlier case's opening may still be on its way).
  void NewTarget() {
    RemoveTarget();
    static int count = 0;
    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string base = std::string(temp) + "vantrell-link-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(++count);
    script = base + ".bat";
    marker = base + ".opened";
    std::ofstream(script) << "@echo opened> \"" << marker << "\"\r\n";
    link.SetURL(script);
  }
  void RemoveTarget() {
    if (!script.empty()) DeleteFileA(script.c_str());
    if (!marker.empty()) DeleteFileA(marker.c_str());
  }

  // Posts a mouse message to the form at client point (x, y) and handles it.
  void Mouse(UINT message, int x, int y) {
    WPARAM keys = message == WM_LBUTTONDOWN ? MK_LBUTTON : message == WM_RBUTTONDOWN ? MK_RBUTTON : 0;
    PostMessageA(form.Handle(), message, keys, MAKELPARAM(x, y));
    app.ProcessMessages();
  }

  // Whether the target was opened within `ms` (the shell starts it in another process).
  bool Opened(DWORD ms) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      if (FileExists(marker)) return true;
      Settle(50);
    }
    return FileExists(marker);
  }

  ShellOpenCounter shell;
  TURLLabel link;
  std::string script, marker;
};

TEST_F(URLLabelTest, StartsAsABlueUnderlinedLinkWithTheHandPointer) {
  TURLLabel fresh(form);
  EXPECT_EQ(fresh.Caption(), "Click me!");
  EXPECT_EQ(fresh.Font().Color(), RGB(0, 0, 255));
  EXPECT_EQ(fresh.ColorNormal(), RGB(0, 0, 255));
  EXPECT_EQ(fresh.ColorMoveOver(), RGB(0, 0, 255));
  EXPECT_EQ(fresh.ColorClick(), RGB(255, 0, 0));
  EXPECT_EQ(fresh.Font().Style(), static_cast<unsigned>(kFontUnderline));
  EXPECT_EQ(fresh.Font().Name(), "Courier New");
  EXPECT_EQ(fresh.Cursor(), IDC_HAND);
  EXPECT_FALSE(fresh.URL().empty());
  EXPECT_FALSE(fresh.Pressed());
}

TEST_F(URLLabelTest, ClicksThatOpenTheTarget) {
  struct Case {
    const char* name;
    UINT down, up;
    bool release_on_the_edge;  // at x = Width, y = Height of the label
    bool empty_url;
  };
  const Case cases[] = {
      {"left click", WM_LBUTTONDOWN, WM_LBUTTONUP, false, false},
      {"right click", WM_RBUTTONDOWN, WM_RBUTTONUP, false, false},
      {"released on the right and bottom edge", WM_LBUTTONDOWN, WM_LBUTTONUP, true, false},
      {"empty address opens the caption", WM_LBUTTONDOWN, WM_LBUTTONUP, false, true},
  };
  ShowForm();
  for (const Case& c : cases) {
    NewTarget();
    if (c.empty_url) {
      link.SetURL("");
      link.SetCaption(script);
    }
    int x = link.Left() + 2, y = link.Top() + 2;
    Mouse(c.down, x, y);
    EXPECT_TRUE(link.Pressed()) << c.name;
    EXPECT_EQ(link.Font().Color(), RGB(255, 0, 0)) << c.name << ": red while held down";
    if (c.release_on_the_edge) {
      x = link.Left() + link.Width();
      y = link.Top() + link.Height();
    }
    const int calls = shell.Calls();
    Mouse(c.up, x, y);
    EXPECT_EQ(shell.Calls(), calls + 1) << c.name << ": one request to the shell";
    EXPECT_FALSE(link.Pressed()) << c.name;
    EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255)) << c.name;
    EXPECT_TRUE(Opened(10000)) << c.name;
  }
}

TEST_F(URLLabelTest, PressMoveOffAndReleaseOpensNothing) {
  ShowForm();
  std::string seen;
  link.OnMouseDown = [&](TMouseButton, int, int) { seen += "down "; };
  link.OnMouseUp = [&](TMouseButton, int, int) { seen += "up "; };
  int x = link.Left() + 2, y = link.Top() + 2;
  Mouse(WM_MOUSEMOVE, x, y);
  Mouse(WM_LBUTTONDOWN, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(255, 0, 0));
  // Off the label: blue again; back on it while still held: red.
  Mouse(WM_MOUSEMOVE, x, link.Top() + link.Height() + 30);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  Mouse(WM_MOUSEMOVE, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(255, 0, 0));
  Mouse(WM_MOUSEMOVE, link.Left() + link.Width() + 40, y);
  Mouse(WM_LBUTTONUP, link.Left() + link.Width() + 40, y);
  EXPECT_FALSE(link.Pressed());
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  EXPECT_EQ(shell.Calls(), 0) << "a release off the label opened the target";
  EXPECT_FALSE(FileExists(marker));
  EXPECT_EQ(seen, "") << "the label's own mouse events are replaced";
}

TEST_F(URLLabelTest, PressInterruptedByALostCaptureEndsAndOpensNothing) {
  ShowForm();
  int x = link.Left() + 2, y = link.Top() + 2;
  Mouse(WM_LBUTTONDOWN, x, y);
  ASSERT_TRUE(link.Pressed());
  ReleaseCapture();  // another window took the mouse
  app.ProcessMessages();
  EXPECT_FALSE(link.Pressed());
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  Mouse(WM_LBUTTONUP, x, y);
  EXPECT_EQ(shell.Calls(), 0) << "the release after a lost press opened the target";
  EXPECT_FALSE(FileExists(marker));
}

TEST_F(URLLabelTest, ReleaseWithoutAPressOpensNothing) {
  ShowForm();
  Mouse(WM_LBUTTONUP, link.Left() + 2, link.Top() + 2);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 255));
  EXPECT_EQ(shell.Calls(), 0) << "a release without a press opened the target";
  EXPECT_FALSE(FileExists(marker));
}

TEST_F(URLLabelTest, ColoursFollowTheProperties) {
  link.SetColorNormal(RGB(0, 128, 0));
  link.SetColorMoveOver(RGB(0, 0, 128));
  link.SetColorClick(RGB(128, 0, 0));
  link.SetURL("");  // the caption "Product 1.0" opens nothing
  ShowForm();
  int x = link.Left() + 2, y = link.Top() + 2;
  Mouse(WM_MOUSEMOVE, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 128)) << "pointer over the label";
  Mouse(WM_LBUTTONDOWN, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(128, 0, 0));
  Mouse(WM_LBUTTONUP, x, y);
  EXPECT_EQ(link.Font().Color(), RGB(0, 0, 128)) << "released over it";
  Mouse(WM_MOUSEMOVE, x, 200);
  EXPECT_EQ(link.Font().Color(), RGB(0, 128, 0)) << "pointer gone";
}

}  // namespace
}  // namespace vantrell
