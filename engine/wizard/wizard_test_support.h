#pragma once
// Fixtures of the wizard's in-process tests: the main window shown on a test package, message
// boxes answered from a second thread, and the registry key of the engine's values.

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

#include "engine/files/win32_test_support.h"
#include "engine/wizard/form_setup.h"
#include "engine/registry/owned_key.h"
#include "engine/wizard/test_packages.h"
#include "ui/ui_test_support.h"

namespace vantrell::wizard_test {

// Deletes HKLM\Software\Mirelda with everything below it.
inline void DeleteMireldaKey() {
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, kMakerKey);
  RegDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Mirelda");
}

// While it lives, HKLM\Software\Mirelda is a volatile key, under which the system refuses to
// create the lasting key of the engine's values: the write of the Setup value fails as it does
// for a user without the right to write there.
class SetupValueRefused {
 public:
  SetupValueRefused() {
    DeleteMireldaKey();
    created_ = static_cast<bool>(
        CreateRegistryKey(HKEY_LOCAL_MACHINE, "Software\\Mirelda", KEY_ALL_ACCESS, REG_OPTION_VOLATILE));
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
    form_->Seams.RemovesOwnFileAtEnd = false;
    form_->Seams.StartInstallation = [this] { ++installations_; };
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
  void Settle(DWORD ms = 60) { ui_test::SettleMessages(application_, ms); }

  // Puts the pointer on client point (x, y) and delivers the move to the window under it.
  void MoveMouseTo(int x, int y) { ui_test::MoveMouseOnto(application_, form_->Handle(), x, y); }

  testing::Win32ScratchFolder scratch_;
  TApplication application_;
  std::unique_ptr<TFormSetup> form_;
  int installations_ = 0;  // how often the pages started the installation
};

// The main window on a package of SampleFields, open before each test.
class SampleWindowTest : public MainWindowTest {
 protected:
  void SetUp() override {
    TestHeader header;
    header.Fields = SampleFields();
    ASSERT_EQ(Open(header), "");
  }
};

}  // namespace vantrell::wizard_test
