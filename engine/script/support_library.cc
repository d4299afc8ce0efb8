/*
 * Loads a publisher's DLL, finds its exported routines by name and calls them so that a fault
 * inside the DLL becomes a message instead of ending Setup. Load fills four routine pointers,
 * LookUpGetComponentSelection adds the fifth afterwards, and Unload clears them all; a null
 * pointer stands for a missing routine. Each routine runs inside CallGuarded and writes to locals,
 * which are taken over only when it returned without a fault. Otherwise Report words the failure
 * for the reporter and the caller gets a neutral answer.
 */
#include "engine/script/support_library.h"

#include <cstring>
#include <vector>

#define VANTRELL_SUPPORT_TYPES_ONLY
#include "tools/sdk/vantrell_support.h"

#include "engine/package/volume_host_win32.h"
#include "engine/script/fault_guard.h"
#include "ui/system_library.h"

namespace vantrell {
namespace {

constexpr BOOL kTrue = -1;

BOOL ToBool(bool value) { return value ? kTrue : FALSE; }

// The cast checks nothing: `Routine` must match the signature and calling convention the DLL was
// built with, or the call corrupts the stack.
template <class Routine>
Routine LookUp(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Routine>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

}  // namespace

void ShowSupportLibraryError(HWND owner, const std::string& text) {
  MessageBoxA(owner, text.c_str(), kSupportErrorCaption, MB_ICONERROR);
}

std::string SupportErrorText(const std::string& routine, const std::string& reason) {
  return "An error occurred while calling the routine " + routine + "() in the support DLL: \r" +
         reason;
}

std::string SupportLoadErrorText(const std::string& name, const std::string& reason) {
  return "The support DLL " + name + " cannot be loaded, so the installation is not possible: \r" + reason;
}

// An empty std::function would throw when called, so the fallback set here lets Report call
// report_ without a test.
SupportLibrary::SupportLibrary(SupportErrorReporter report) : report_(std::move(report)) {
  if (!report_) report_ = [](const std::string& text) { ShowSupportLibraryError(nullptr, text); };
}

SupportLibrary::~SupportLibrary() { Unload(); }

// The old library goes first, so a failed load leaves nothing loaded rather than the previous
// routines.
bool SupportLibrary::Load(const std::string& path) {
  Unload();
  load_error_.clear();
  if (path.empty()) return false;
  // The libraries it needs come from its own folder and the system folder only. Its start-up
  // code runs inside the load, so that is guarded like its routines.
  HMODULE module = nullptr;
  // Read inside the guarded call, directly after the load, before other system calls can overwrite
  // the thread's last error.
  DWORD error = 0;
  Fault fault;
  if (!CallGuarded([&] { module = LoadLibraryFrom(path); error = GetLastError(); }, fault)) {
    load_error_ = FaultMessage(fault);
    return false;
  }
  if (!module) {
    load_error_ = SystemErrorText(error) + ".";
    return false;
  }
  module_ = module;
  allow_installation_ = LookUp<VantrellAllowInstallationProc>(module_, "AllowInstallation");
  get_system_folders_ = LookUp<VantrellGetSystemFoldersProc>(module_, "GetSystemFolders");
  get_install_folders_ = LookUp<VantrellGetInstallFoldersProc>(module_, "GetInstallFolders");
  finish_deployment_ = LookUp<VantrellFinishDeploymentProc>(module_, "FinishDeployment");
  return true;
}

// May be called repeatedly: with module_ null there is nothing to free, so the destructor can
// follow an explicit Unload.
void SupportLibrary::Unload() {
  allow_installation_ = nullptr;
  get_system_folders_ = nullptr;
  get_install_folders_ = nullptr;
  get_component_selection_ = nullptr;
  finish_deployment_ = nullptr;
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
}

// Needed again after every Load, since Load starts with Unload, which clears this pointer too.
void SupportLibrary::LookUpGetComponentSelection() {
  get_component_selection_ =
      LookUp<VantrellGetComponentSelectionProc>(module_, "GetComponentSelection");
}

void SupportLibrary::Report(const char* routine, const std::string& reason) {
  report_(SupportErrorText(routine, reason));
}

bool SupportLibrary::AllowInstallation(HWND main_window) {
  if (!allow_installation_) return true;
  BOOL result = kTrue;
  Fault fault;
  if (!CallGuarded([&] { result = allow_installation_(main_window); }, fault)) {
    Report("AllowInstallation", FaultMessage(fault));
    return true;
  }
  // BOOL is an int and a DLL may answer 1 or -1 for true, so the test is against FALSE, not kTrue.
  return result != FALSE;
}

std::string SupportLibrary::CallFolderRoutine(FolderRoutine routine, const char* name) {
  if (!routine) return "";
  // Zeroed, so a routine that writes nothing yields an empty text. The routine's own BOOL result
  // is ignored.
  std::vector<char> buffer(VANTRELL_FOLDER_BUFFER_SIZE, '\0');
  Fault fault;
  if (!CallGuarded([&] { routine(buffer.data(), VANTRELL_FOLDER_BUFFER_SIZE); }, fault)) {
    Report(name, FaultMessage(fault));
    return "";
  }
  // A text must end in a zero byte inside the buffer; a routine that filled all of it without
  // one delivered no text.
  const size_t length = strnlen(buffer.data(), buffer.size());
  return length < buffer.size() ? std::string(buffer.data(), length) : std::string();
}

std::string SupportLibrary::GetSystemFolders() {
  return CallFolderRoutine(get_system_folders_, "GetSystemFolders");
}

std::string SupportLibrary::GetInstallFolders() {
  return CallFolderRoutine(get_install_folders_, "GetInstallFolders");
}

void SupportLibrary::GetComponentSelection(const std::string& name, bool& optional,
                                           bool& selected) {
  if (!get_component_selection_) return;
  // A copy, so a routine that writes into the name changes nothing of ours.
  std::vector<char> name_copy(name.begin(), name.end());
  name_copy.push_back('\0');
  BOOL optional_value = ToBool(optional);
  BOOL selected_value = ToBool(selected);
  Fault fault;
  if (!CallGuarded(
          [&] { get_component_selection_(name_copy.data(), &optional_value, &selected_value, FALSE); },
          fault)) {
    Report("GetComponentSelection", FaultMessage(fault));
    return;
  }
  // Reached only without a fault, so a half-finished answer never gets to the caller.
  optional = optional_value != FALSE;
  selected = selected_value != FALSE;
}

void SupportLibrary::FinishDeployment(const std::string& log_path) {
  if (!finish_deployment_) return;
  Fault fault;
  if (!CallGuarded([&] { finish_deployment_(log_path.c_str()); }, fault)) {
    Report("FinishDeployment", FaultMessage(fault));
  }
}

}  // namespace vantrell
