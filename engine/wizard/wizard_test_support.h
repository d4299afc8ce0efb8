#pragma once
// Fixtures of the wizard's in-process tests: packages with a header script and header files,
// the main window shown on them, icon files, message boxes answered from a second thread, and
// the registry key of the engine's values.

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/package/package_writer.h"
#include "core/script/header_fields.h"
#include "engine/files/win32_test_support.h"
#include "engine/setup/form_setup.h"

namespace vantrell::wizard_test {

// Message i is "m<i>" except the ones the main page shows, which read like real texts.
inline std::string WizardMessages() {
  std::string text;
  for (int i = 0; i < 75; ++i) {
    std::string line = "m" + std::to_string(i);
    switch (i) {
      case 0: line = "%s Setup"; break;
      case 1: line = "Welcome to the installation of"; break;
      case 2: line = "on your computer."; break;
      case 3: line = "Released on %s"; break;
      case 4: line = "&Install"; break;
      case 5: line = "Installs %s with the usual parts"; break;
      case 6: line = "&Read me"; break;
      case 7: line = "Shows the readme|Opens the readme in its program"; break;
      case 8: line = "&Components"; break;
      case 9: line = "Choose the parts to install"; break;
      case 10: line = "&Advanced"; break;
      case 11: line = "Folders and file types"; break;
      case 12: line = "E&xit"; break;
      case 13: line = "Leaves the installation"; break;
      case 14: line = "You may not install software on this computer."; break;
      case 15: line = "Ask your administrator."; break;
      case 16: line = "Do you accept the licence?"; break;
      case 17: line = "&Yes"; break;
      case 18: line = "&No"; break;
      case 28: line = "< &Back"; break;
      case 29: line = "&Next >"; break;
      case 30: line = "Cancel"; break;
      case 31: line = "&Application folder"; break;
      case 32: line = "&Common folder"; break;
      case 33: line = "&Program menu"; break;
      case 34: line = "Register these file types:"; break;
      case 38: line = "Show files"; break;
    }
    text += line + "\r\n";
  }
  return text;
}

// A 32 × 32 icon file of one colour.
inline std::string IconFile(uint8_t red, uint8_t green, uint8_t blue) {
  std::string out;
  auto u8 = [&](uint32_t v) { out.push_back(static_cast<char>(v)); };
  auto u16 = [&](uint32_t v) { u8(v & 0xFF); u8(v >> 8); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  const uint32_t pixels = 32 * 32 * 4, mask = 32 * 4;
  u16(0); u16(1); u16(1);                          // icon directory, one image
  u8(32); u8(32); u8(0); u8(0); u16(1); u16(32);   // 32 × 32, 32 bits
  u32(40 + pixels + mask); u32(22);
  u32(40); u32(32); u32(64); u16(1); u16(32);      // the bitmap header (height counts the mask)
  u32(0); u32(pixels + mask); u32(0); u32(0); u32(0); u32(0);
  for (int i = 0; i < 32 * 32; ++i) { u8(blue); u8(green); u8(red); u8(255); }
  out.append(mask, '\0');  // all opaque
  return out;
}

// The content of a test package's header.
struct TestHeader {
  HeaderFields Fields;
  bool Background = false;
  // Contents of the header files named in Fields (used only when the name is set).
  std::string Icon = IconFile(200, 30, 30), Readme = "Read me first.\r\n",
              License = "Licence terms\r\n", Library = "not a library", Picture = "BM";
  // Replaces the encoded header script when set (damaged headers).
  std::string RawScript;
};

inline HeaderFields SampleFields() {
  HeaderFields f;
  f.PublisherName = "Mirelda";
  f.PublisherUrl = "https://www.mirelda.example/";
  f.ProductName = "Vantrell Demo";
  f.ProductUrl = "https://www.mirelda.example/demo/";
  f.ProductVersion = "1.0";
  f.ReleaseDate = 36526;
  f.InfoLine = "A demo of every feature";
  f.AppFolder = "%PROGRAMFILES%\\Vantrell Demo";
  f.AppCommonFolder = "%COMMONFILES%\\Mirelda";
  f.AppMenuFolder = "%PROGRAMSMENU%\\Vantrell Demo";
  return f;
}

// The package bytes: head, header blocks, then one block per header file in reading order.
inline std::string EncodeTestPackage(const TestHeader& header) {
  HeaderBlocksImage image;
  image.messages_text = WizardMessages();
  image.header_script =
      header.RawScript.empty() ? EncodeHeaderScript(header.Fields, header.Background) : header.RawScript;
  image.background_enabled = header.Background ? 1 : 0;
  if (header.Background) image.background_settings = std::string(kBackgroundSettingsSize, '\0');
  std::string bytes = EncodePackageHead(0) + EncodeHeaderBlocks(image);
  const HeaderFields& f = header.Fields;
  if (!f.IconFile.empty()) bytes += EncodeBlock(header.Icon);
  if (!f.ReadmeFile.empty()) bytes += EncodeBlock(header.Readme);
  if (!f.LicenseFile.empty()) bytes += EncodeBlock(header.License);
  if (!f.LibraryFile.empty()) bytes += EncodeBlock(header.Library);
  if (header.Background && !f.BackgroundFile.empty()) bytes += EncodeBlock(header.Picture);
  return bytes;
}

// Deletes HKLM\Software\Mirelda with everything below it.
inline void DeleteMireldaKey() {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Mirelda\\Harlune");
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Mirelda");
}

// While it lives, HKLM\Software\Mirelda is a volatile key, under which the system refuses to
// create the lasting key of the engine's values: the write of the Setup value fails as it does
// for a user without the right to write there.
class SetupValueRefused {
 public:
  SetupValueRefused() {
    DeleteMireldaKey();
    HKEY key = nullptr;
    created_ = RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mirelda", 0, nullptr,
                               REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
    if (key) RegCloseKey(key);
  }
  ~SetupValueRefused() { DeleteMireldaKey(); }
  SetupValueRefused(const SetupValueRefused&) = delete;
  SetupValueRefused& operator=(const SetupValueRefused&) = delete;
  bool Created() const { return created_; }

 private:
  bool created_ = false;
};

// Answers the message boxes that threads of this process show with `button`, recording text
// and caption of each.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int button = IDOK) : button_(button), thread_([this] { Run(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  struct Box {
    std::string text, caption;
    bool has_icon;
  };
  std::vector<Box> Boxes() {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
  }

 private:
  void Run() {
    while (!stop_) {
      HWND box = FindBox();
      if (box) {
        char buffer[1024] = {};
        Box seen;
        GetWindowTextA(GetDlgItem(box, 0xFFFF), buffer, sizeof buffer);
        seen.text = buffer;
        GetWindowTextA(box, buffer, sizeof buffer);
        seen.caption = buffer;
        HWND icon = GetDlgItem(box, 0x14);
        seen.has_icon = icon && IsWindowVisible(icon);
        {
          std::lock_guard<std::mutex> lock(mutex_);
          boxes_.push_back(seen);
        }
        PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(button_), 0);
        while (IsWindow(box) && !stop_) Sleep(10);
      }
      Sleep(20);
    }
  }
  static BOOL CALLBACK TakeBox(HWND window, LPARAM param) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (pid != GetCurrentProcessId() || lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window))
      return TRUE;
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  static HWND FindBox() {
    HWND found = nullptr;
    EnumWindows(TakeBox, reinterpret_cast<LPARAM>(&found));
    return found;
  }

  int button_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<Box> boxes_;
  std::thread thread_;
};

// The main window on a package written to a scratch folder, created and shown as the program
// does it (the show handler first, its errors kept for the test).
class MainWindowTest : public ::testing::Test {
 protected:
  ~MainWindowTest() override { Close(); }

  // Creates the window on `header` and runs the show handler; returns the error it raised
  // ("" when none) and shows the window.
  std::string Open(const TestHeader& header) {
    std::string path = scratch_.Path("setup.pkg");
    {
      std::ofstream out(path, std::ios::binary);
      std::string bytes = EncodeTestPackage(header);
      out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    form_ = std::make_unique<TFormSetup>(application_, path);
    form_->RemovesOwnFileAtEnd = false;
    form_->FormCreate();
    std::string error;
    try {
      form_->FormShow();
    } catch (const std::exception& e) {
      error = e.what();
    }
    form_->Show();
    UpdateWindow(form_->Handle());
    application_.ProcessMessages();
    return error;
  }

  void Close() {
    if (!form_) return;
    form_->FormDestroy();
    form_.reset();
  }

  TFormSetup& Form() { return *form_; }

  // Handles messages for about `ms` milliseconds.
  void Settle(DWORD ms = 60) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
      application_.ProcessMessages();
      Sleep(5);
    }
  }

  // Puts the pointer on client point (x, y) and delivers the move to the window under it.
  void MoveMouseTo(int x, int y) {
    POINT screen = {x, y};
    ClientToScreen(form_->Handle(), &screen);
    SetCursorPos(screen.x, screen.y);
    Settle();
    HWND target = WindowFromPoint(screen);
    ASSERT_NE(target, nullptr);
    POINT local = screen;
    ScreenToClient(target, &local);
    PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(local.x, local.y));
    application_.ProcessMessages();
  }

  testing::Win32ScratchFolder scratch_;
  TApplication application_;
  std::unique_ptr<TFormSetup> form_;
};

}  // namespace vantrell::wizard_test
