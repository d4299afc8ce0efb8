#pragma once
// The demo package on this machine, shared by the end-to-end tests: where it installs, how to
// build it, drive Setup.exe through its installation, and remove every trace of it.

#include <windows.h>
#include <shlwapi.h>

#include <string>

#include "engine/e2e/setup_driver.h"
#include "engine/files/win32_test_support.h"
#include "engine/registry/owned_key.h"
#include "engine/wizard/control_ids.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/manifest.h"

namespace vantrell::e2e {

inline std::string SourcePath(const std::string& relative) {
  std::string path = std::string("Z:") + VANTRELL_SOURCE_DIR + "/" + relative;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

inline std::string RegistryText(HKEY root, const std::string& key_path, const std::string& name) {
  const OwnedKey key = OpenRegistryKey(root, key_path, KEY_READ);
  if (!key) return "<no key>";
  char value[1024] = {};
  DWORD size = sizeof value - 1;
  DWORD type = 0;
  LONG result = RegQueryValueExA(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  if (result != ERROR_SUCCESS) return "<no value>";
  if (type == REG_DWORD) return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(value));
  return value;
}

inline constexpr const char* kSharedDlls = "Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
inline constexpr const char* kUninstallDemo = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vantrell Demo";

// Where the demo package installs on this machine, as the engine finds the folders.
struct DemoPaths {
  std::string App, Common, Menu, Desktop, Windows;
  DemoPaths() {
    const char* version = "Software\\Microsoft\\Windows\\CurrentVersion";
    const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
    App = RegistryText(HKEY_LOCAL_MACHINE, version, "ProgramFilesDir") + "\\Vantrell Demo";
    Common = RegistryText(HKEY_LOCAL_MACHINE, version, "CommonFilesDir") + "\\Mirelda";
    Menu = RegistryText(HKEY_CURRENT_USER, shell, "Programs") + "\\Vantrell Demo";
    Desktop = RegistryText(HKEY_CURRENT_USER, shell, "Desktop");
    char windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    Windows = windows;
  }
  std::string Uninstaller() const { return Windows + "\\UnPentaro.exe"; }
  std::string Log() const { return App + "\\Pentaro.log"; }
};

// Everything an installation of the demo leaves, removed before and after each test.
inline void RemoveDemoInstallation() {
  DemoPaths paths;
  for (const std::string& folder : {paths.App, paths.Common, paths.Menu})
    testing::Win32ScratchFolder::RemoveTree(folder + "\\");
  for (const char* link : {"\\Vantrell Demo.lnk"}) DeleteFileA((paths.Desktop + link).c_str());
  DeleteFileA(paths.Uninstaller().c_str());
  if (const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kSharedDlls, KEY_ALL_ACCESS)) {
    RegDeleteValueA(key.get(), paths.Uninstaller().c_str());
    RegDeleteValueA(key.get(), (paths.Common + "\\Docs\\manual.txt").c_str());
  }
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, "Software\\Mirelda");
  SHDeleteKeyA(HKEY_LOCAL_MACHINE, kUninstallDemo);
  SHDeleteKeyA(HKEY_CURRENT_USER, "Software\\Mirelda");
  SHDeleteKeyA(HKEY_CLASSES_ROOT, ".vdemo");
  SHDeleteKeyA(HKEY_CLASSES_ROOT, "vdemofile");
}

// Starts Setup.exe in a folder of its own and drives it from the main page through the licence
// to the end page; returns with the end page shown.
class DemoRun {
 public:
  DemoRun(const std::string& package) : setup_(folder_, "\"" + package + "\"") {
    window_ = setup_.WaitForWindow(control_id::kMainWindowClass);
    if (window_) SendMessageA(window_, WM_NULL, 0, 0);  // prepared once it answers
  }
  HWND Window() const { return window_; }
  SetupProcess& Process() { return setup_; }

  // Install, then accept the licence.
  void StartInstallation() {
    PostClick(window_, control_id::kBtnInstall);
    ASSERT_TRUE(WaitUntil([&] { return ControlVisible(window_, control_id::kBtnLicenseYes); })) << "no licence page";
    PostClick(window_, control_id::kBtnLicenseYes);
  }
  // Waits for an end page's button.
  bool WaitForEndPage() {
    return WaitUntil([&] {
      return ControlVisible(window_, control_id::kBtnDone) || ControlVisible(window_, control_id::kBtnRebootNow);
    }, 60000);
  }

 private:
  TempFolder folder_;
  SetupProcess setup_;
  HWND window_ = nullptr;
};

// The demo package built from its manifest into `folder`.
inline std::string BuildDemo(const TempFolder& folder, const std::string& name = "demo.pkg") {
  vpack::BuildOptions options;
  options.Output = folder.File(name);
  options.Threads = 1;
  vpack::BuildPackage(vpack::LoadManifest(SourcePath("examples/demo/demo.toml")), options);
  return options.Output;
}

}  // namespace vantrell::e2e
