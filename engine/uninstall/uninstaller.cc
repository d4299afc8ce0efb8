#include "engine/uninstall/uninstaller.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>

#include "core/install/install_log.h"
#include "core/setup/command_line.h"
#include "core/uninstall/removal_plan.h"
#include "core/util/exceptions.h"
#include "core/util/format.h"
#include "engine/files/restart_files.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/install/log_file.h"
#include "engine/uninstall/removal_win32.h"
#include "ui/application.h"
#include "ui/form.h"
#include "ui/gauge.h"
#include "ui/label.h"
#include "ui/program_file.h"

namespace vantrell {
namespace {

constexpr const char* kOwnCaption = "Mirelda Vantrell";
constexpr const char* kUsageText =
    "This program removes a product that was installed from a Vantrell setup package. It is started "
    "with the path of the product's installation log as its only argument, as the system's list of "
    "programs and the product's program menu do.";

enum Text { kDescription, kCaption, kQuestion, kProgress, kDone, kPartial };

// A text of the log with the product title where it holds "%s"; a text that does not fit the
// title (a changed log) is shown as it stands.
std::string LogText(const InstallLogContents& log, Text which) {
  const std::string& text = log.Header.UninstallerTexts[which];
  try {
    return Format(text, {log.Header.ProductTitle});
  } catch (const std::exception&) {
    return text;
  }
}

// The copy in the temporary folder waits for the program that started it, whose file it removes.
void WaitForParent() {
  const char* handle_text = std::getenv(kParentVariable);
  if (!handle_text) return;
  const HANDLE parent = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(std::strtoull(handle_text, nullptr, 10)));
  WaitForSingleObject(parent, 30000);
  CloseHandle(parent);
}

// Runs this program again from a copy in the temporary folder, so that the installed file is not
// in use while it is removed. The copy is opened for deletion on close and the handle handed
// down, so that it goes when the copy ends. False when that cannot be arranged.
bool RestartFromTemporaryCopy(const std::string& log_path) {
  if (std::getenv(kParentVariable)) return false;  // this is the copy
  char temp_folder[MAX_PATH + 1] = {}, copy[MAX_PATH + 1] = {};
  if (!GetTempPathA(sizeof temp_folder, temp_folder) || !GetTempFileNameA(temp_folder, "unp", 0, copy)) return false;
  if (!CopyFileA(ProgramPath().c_str(), copy, FALSE)) {
    DeleteFileA(copy);
    return false;
  }
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  const HANDLE delete_on_close =
      CreateFileA(copy, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, &inherited, OPEN_EXISTING,
                  FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  HANDLE self = nullptr;
  DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &self, SYNCHRONIZE, TRUE, 0);
  SetEnvironmentVariableA(kParentVariable, std::to_string(reinterpret_cast<uintptr_t>(self)).c_str());
  std::string command_line = "\"" + std::string(copy) + "\" \"" + log_path + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  const bool started = CreateProcessA(copy, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process);
  SetEnvironmentVariableA(kParentVariable, nullptr);
  if (self) CloseHandle(self);
  if (delete_on_close != INVALID_HANDLE_VALUE) CloseHandle(delete_on_close);
  if (!started) {
    DeleteFileA(copy);
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

// The window that shows the progress of the removal.
class TFormUninstall : public TForm {
 public:
  TFormUninstall(const std::string& caption, const std::string& text) : TForm(kUninstallWindowClass), label_(*this),
                                                                        gauge_(*this) {
    SetCaption(caption);
    SetClientSize(400, 90);
    label_.SetBounds(16, 16, 368, 16);
    label_.SetCaption(text);
    gauge_.SetBounds(16, 44, 368, 20);
    gauge_.SetForeColor(kClActiveCaption);
    gauge_.SetBackColor(kClWindow);
  }
  TGauge& Gauge() { return gauge_; }

 private:
  TLabel label_;
  TGauge gauge_;
};

std::string EndText(const InstallLogContents& log, const RemovalOutcome& outcome) {
  std::string text;
  if (outcome.NotRemoved.empty()) {
    text = LogText(log, kDone);
  } else {
    text = LogText(log, kPartial) + "\r\n";
    for (const std::string& item : outcome.NotRemoved) text += "\r\n" + item;
  }
  if (!outcome.AtRestart.empty()) {
    text += "\r\n\r\nThese files are in use and will be removed when Windows starts next time:\r\n";
    for (const std::string& item : outcome.AtRestart) text += "\r\n" + item;
  }
  return text;
}

}  // namespace

int RunUninstaller(const std::string& command_line) {
  const std::vector<std::string> parameters = ParseParameters(command_line);
  if (parameters.size() != 1 || parameters[0].empty()) {
    MessageBoxA(nullptr, kUsageText, kOwnCaption, MB_ICONERROR);
    return 2;
  }
  const std::string& log_path = parameters[0];
  InstallLogContents log;
  try {
    FileLogLineReader reader(log_path);
    log = ReadInstallLog(reader);
  } catch (const std::exception& error) {
    const std::string text = "The installation log " + log_path + " cannot be used:\r\n\r\n" +
                             ExceptionMessageText(error.what()) + "\r\n\r\nNothing was removed.";
    MessageBoxA(nullptr, text.c_str(), kOwnCaption, MB_ICONERROR);
    return 2;
  }
  if (RestartFromTemporaryCopy(log_path)) return 0;
  WaitForParent();

  const std::string caption = LogText(log, kCaption);
  if (MessageBoxA(nullptr, LogText(log, kQuestion).c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;

  TApplication application;  // loads the common controls from the system folder
  application.SetTitle(caption);
  const RemovalPlan plan = PlanRemoval(log, MachineRemovalSetting(log_path));
  RemovalOutcome outcome;
  {
    TFormUninstall form(caption, LogText(log, kProgress));
    application.SetMainForm(form);
    form.Gauge().SetMaxValue(static_cast<int32_t>(RemovalSteps(plan)));
    form.Show();
    form.Repaint();
    outcome = ExecuteRemoval(plan, ReadSystemFoldersFromWindows().WininitPath, [&] { form.Gauge().AddProgress(1); });
    form.Hide();
  }
  MessageBoxA(nullptr, EndText(log, outcome).c_str(), caption.c_str(),
              outcome.NotRemoved.empty() ? MB_ICONINFORMATION : MB_ICONWARNING);
  return outcome.NotRemoved.empty() ? 0 : 1;
}

}  // namespace vantrell
