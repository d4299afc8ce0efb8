#pragma once
// The publisher's support library: a DLL from the package whose optional routines Setup calls
// at fixed points (tools/sdk/vantrell_support.h declares them for publishers). A routine that is
// missing is not called; one that faults is reported through the reporter and passed over.

#include <windows.h>

#include <functional>
#include <string>

namespace vantrell {

inline constexpr const char* kSupportErrorCaption = "Vantrell Setup";

// Shows one failed routine's report to the user.
using SupportErrorReporter = std::function<void(const std::string& text)>;

// The message box of a failed routine: `text`, caption "Vantrell Setup", the error icon.
void ShowSupportLibraryError(HWND owner, const std::string& text);

// "An error occurred while calling the routine <routine>() in the support DLL: \r" + reason.
std::string SupportErrorText(const std::string& routine, const std::string& reason);

// "The support DLL <name> cannot be loaded, so the installation is not possible: \r" + reason.
std::string SupportLoadErrorText(const std::string& name, const std::string& reason);

class SupportLibrary {
 public:
  // `report` receives each failed routine's text; without one, ShowSupportLibraryError with no
  // owner window shows it.
  explicit SupportLibrary(SupportErrorReporter report = nullptr);
  ~SupportLibrary();
  SupportLibrary(const SupportLibrary&) = delete;
  SupportLibrary& operator=(const SupportLibrary&) = delete;

  // Loads `path` with its own folder searched for its dependencies, and looks up AllowInstallation, GetSystemFolders, GetInstallFolders
  // and FinishDeployment. An empty path, or a file that does not load, gives no routine; false
  // then, and for a file that does not load LoadError() says why.
  bool Load(const std::string& path);
  // Why the last Load of a named library failed (the system's words, or the fault of its
  // start-up code); empty after a load that worked or had nothing to load.
  const std::string& LoadError() const { return load_error_; }
  // FreeLibrary; every routine is gone afterwards. Call before deleting the library's file.
  void Unload();
  bool IsLoaded() const { return module_ != nullptr; }
  HMODULE Module() const { return module_; }

  // Looked up later than the others, once the script and the previous log are read.
  void LookUpGetComponentSelection();

  bool HasAllowInstallation() const { return allow_installation_ != nullptr; }
  bool HasGetSystemFolders() const { return get_system_folders_ != nullptr; }
  bool HasGetInstallFolders() const { return get_install_folders_ != nullptr; }
  bool HasGetComponentSelection() const { return get_component_selection_ != nullptr; }
  bool HasFinishDeployment() const { return finish_deployment_ != nullptr; }

  // False only when the routine returned false; true when it is missing or failed.
  bool AllowInstallation(HWND main_window);
  // The text the routine left in a zeroed 32,768-byte buffer, up to its first zero byte; empty
  // when the routine is missing or failed, or left no zero byte in the buffer.
  std::string GetSystemFolders();
  std::string GetInstallFolders();
  // Passes the component's state in and takes back what the routine left; when the routine is
  // missing or failed, `optional` and `selected` stay as they were.
  void GetComponentSelection(const std::string& name, bool& optional, bool& selected);
  void FinishDeployment(const std::string& log_path);

 private:
  using FolderRoutine = BOOL(WINAPI*)(char*, int);
  std::string CallFolderRoutine(FolderRoutine routine, const char* name);
  void Report(const char* routine, const std::string& reason);

  SupportErrorReporter report_;
  HMODULE module_ = nullptr;
  std::string load_error_;
  BOOL(WINAPI* allow_installation_)(HWND) = nullptr;
  FolderRoutine get_system_folders_ = nullptr;
  FolderRoutine get_install_folders_ = nullptr;
  BOOL(WINAPI* get_component_selection_)(const char*, BOOL*, BOOL*, BOOL) = nullptr;
  BOOL(WINAPI* finish_deployment_)(const char*) = nullptr;
};

}  // namespace vantrell
