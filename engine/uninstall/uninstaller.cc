#include "engine/uninstall/uninstaller.h"

#include <windows.h>
#include <commctrl.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "core/install/install_log.h"
#include "core/setup/command_line.h"
#include "core/uninstall/removal_plan.h"
#include "core/util/exceptions.h"
#include "core/util/format.h"
#include "engine/files/restart_files.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/files/win32_files.h"
#include "engine/install/log_digest.h"
#include "engine/install/log_file.h"
#include "engine/install/shell_link.h"
#include "engine/package/volume_host_win32.h"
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

// The log, held open so that nobody can change it while it is checked and read.
class LockedLog {
 public:
  explicit LockedLog(const std::string& path)
      : file_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_OPEN_REPARSE_POINT, nullptr)) {}
  explicit operator bool() const { return static_cast<bool>(file_); }

  bool IsLink() const {
    BY_HANDLE_FILE_INFORMATION info;
    return !GetFileInformationByHandle(file_.get(), &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
  }

 private:
  FileHandle file_;
};

// Why the log cannot be acted on, as the second half of a sentence that begins with its name.
std::string DistrustText(LogTrust trust) {
  switch (trust) {
    case LogTrust::Changed:
      return "was changed after the installation, so it no longer tells reliably what the installation put on "
             "this computer.";
    case LogTrust::NotRecorded:
      return "cannot be checked: the installation left no record of it (a log of an older setup, or one that was "
             "put there later).";
    default:
      return "cannot be checked against the record the installation left: it cannot be read, or it is a link to "
             "another file.";
  }
}

// The header of a log that cannot be trusted, only to name the entry whose removal is offered
// (which goes only while it names this log); empty when it does not read.
std::string UntrustedProductName(const std::string& log_path) {
  try {
    FileLogLineReader reader(log_path);
    return ReadInstallLog(reader).Header.ProductName;
  } catch (const std::exception&) {
    return "";
  }
}

int RefuseUntrustedLog(const std::string& log_path, LogTrust trust) {
  std::string text = "The installation log\r\n\r\n" + log_path + "\r\n\r\n" + DistrustText(trust) +
                     " Nothing was removed.";
  const std::string product = UntrustedProductName(log_path);
  if (product.empty()) {
    MessageBoxA(nullptr, text.c_str(), kOwnCaption, MB_ICONERROR);
    return 2;
  }
  text += "\r\n\r\nDo you want to remove only the product's entry from the list of installed programs? Its files, "
          "folders and registry values stay where they are.";
  if (MessageBoxA(nullptr, text.c_str(), kOwnCaption, MB_YESNO | MB_ICONWARNING) != IDYES) return 2;
  ExecuteRemoval(PlanRecordsRemoval(product, log_path), "", nullptr);
  MessageBoxA(nullptr, "The entry was removed from the list of installed programs.", kOwnCaption,
              MB_ICONINFORMATION);
  return 2;
}

void AppendList(std::string& text, const char* heading, const std::vector<std::string>& items) {
  if (items.empty()) return;
  text += std::string("\r\n\r\n") + heading + "\r\n";
  for (const std::string& item : items) text += "\r\n" + item;
}

std::string EndText(const InstallLogContents& log, const std::string& log_path, bool complete,
                    const RemovalOutcome& outcome) {
  std::string text;
  if (!complete) {
    text = "The installation log\r\n\r\n" + log_path +
           "\r\n\r\nis incomplete: the installation that wrote it did not finish, or the log is damaged. What its "
           "complete part lists was removed (" + std::to_string(outcome.Removed) +
           " items); the log, the product's entry in the list of installed programs and the installation's records "
           "were kept. The product was not removed completely.";
  } else if (outcome.NotRemoved.empty() && outcome.Left.empty()) {
    text = LogText(log, kDone);
  } else {
    text = LogText(log, kPartial);
  }
  AppendList(text, "Not removed:", outcome.NotRemoved);
  AppendList(text, "Left alone:", outcome.Left);
  AppendList(text, "These files are in use and will be removed when Windows starts next time:", outcome.AtRestart);
  return text;
}

// Opens the log so that it stays as it is, checks it against the installation's record and reads
// the part the record covers. Shows why it cannot be used and returns the exit code when it
// cannot; else fills `log` and `complete`.
std::optional<int> ReadTrustedLog(const std::string& log_path, InstallLogContents& log, bool& complete) {
  const LockedLog locked(log_path);
  if (!locked) {
    const std::string text = "The installation log " + log_path + " cannot be used:\r\n\r\n" +
                             SystemErrorText(GetLastError()) + "\r\n\r\nNothing was removed.";
    MessageBoxA(nullptr, text.c_str(), kOwnCaption, MB_ICONERROR);
    return 2;
  }
  if (locked.IsLink() || IsLinkOrAlias(log_path)) return RefuseUntrustedLog(log_path, LogTrust::Unreadable);
  // The bytes that were hashed are the ones read: what lies beyond the recorded part never is.
  std::string bytes;
  const LogCheck check = CheckLogDigest(log_path, &bytes);
  if (check.Trust != LogTrust::Matches && check.Trust != LogTrust::Prefix) return RefuseUntrustedLog(log_path, check.Trust);
  try {
    StringLogLineReader reader(bytes);
    log = ReadInstallLog(reader);
  } catch (const std::exception& error) {
    const std::string text = "The installation log " + log_path + " cannot be used:\r\n\r\n" +
                             ExceptionMessageText(error.what()) + "\r\n\r\nNothing was removed.";
    MessageBoxA(nullptr, text.c_str(), kOwnCaption, MB_ICONERROR);
    return 2;
  }
  complete = check.Trust == LogTrust::Matches && log.Complete;
  return std::nullopt;
}

}  // namespace

int RunUninstaller(const std::string& command_line) {
  const std::vector<std::string> parameters = ParseParameters(command_line);
  if (parameters.size() != 1 || parameters[0].empty()) {
    MessageBoxA(nullptr, kUsageText, kOwnCaption, MB_ICONERROR);
    return 2;
  }
  const std::string& log_path = parameters[0];
  if (RestartFromTemporaryCopy(log_path)) return 0;
  WaitForParent();

  InstallLogContents log;
  bool complete = false;
  if (const std::optional<int> refused = ReadTrustedLog(log_path, log, complete)) return *refused;

  const std::string caption = LogText(log, kCaption);
  if (MessageBoxA(nullptr, LogText(log, kQuestion).c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;

  ComInitialization com;  // the shortcuts' targets are read through the shell
  TApplication application;  // loads the common controls from the system folder
  application.SetTitle(caption);
  const RemovalPlan plan = PlanRemoval({log, complete}, MachineRemovalSetting(log_path), Win32RemovalFacts());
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
  const bool whole = complete && outcome.NotRemoved.empty() && outcome.Left.empty();
  MessageBoxA(nullptr, EndText(log, log_path, complete, outcome).c_str(), caption.c_str(),
              whole ? MB_ICONINFORMATION : MB_ICONWARNING);
  return whole ? 0 : 1;
}

}  // namespace vantrell
