// The window's side of the installation: its progress rows and error prompts, then the
// support library told, the completion, restart or aborted page, and what the user chooses there.
#include <windows.h>
#include <shellapi.h>

#include <optional>

#include "core/package/message_ids.h"
#include "core/script/finish_options.h"
#include "core/setup/temp_folder.h"
#include "core/util/exceptions.h"
#include "engine/install/installation.h"
#include "engine/wizard/form_setup.h"
#include "engine/wizard/progress_rows.h"

namespace vantrell {
namespace {

// The right to shut the system down is not held by default, not even by administrators.
void EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) return;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  if (LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid))
    AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  CloseHandle(token);
}

bool RestartWindowsNow() {
  EnableShutdownPrivilege();
  return ExitWindowsEx(EWX_REBOOT, 0) != 0;
}

// A Yes/No box that only the user answers: keys pressed while a file was written are not an
// answer, and a quit request, which would take the box down unanswered, is held back until the
// user has answered and then passed on. IDYES, IDNO, or 0 when the box cannot be shown at all.
int AskUntilAnswered(HWND owner, const std::string& text, const std::string& caption) {
  TApplication::DiscardInput();
  std::optional<WPARAM> quit;
  int answer = 0;
  for (;;) {
    MSG message;
    bool took_quit = false;
    while (PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
      quit = message.wParam;
      took_quit = true;
    }
    answer = MessageBoxA(owner, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONERROR);
    if (answer == IDYES || answer == IDNO) break;
    if (!took_quit && !PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) {
      answer = 0;
      break;
    }
  }
  if (quit) PostQuitMessage(static_cast<int>(*quit));
  return answer;
}

// The Yes/No box of an error during the installation.
class TErrorPrompt : public InstallErrorPrompt {
 public:
  explicit TErrorPrompt(const TFormSetup& form) : form_(form) {}

  void AskContinue(const std::string& error_text) override {
    const MessageTable& m = form_.Messages;
    const std::string title = form_.ProductTitle();
    // The error text goes in as it is: a "%" in a path must not be read as a directive.
    const std::string text = m.Format(msg::kErrorPromptStart, {title}) + "\r\r" + error_text + "\r\r" +
                             m.Format(msg::kErrorPromptEnd, {title});
    HWND owner = IsWindow(form_.Handle()) ? form_.Handle() : nullptr;
    const int answer = AskUntilAnswered(owner, text, form_.Caption());
    // A box that cannot be shown is no Yes: the installation stops.
    if (answer != IDYES) throw EAbortInstallation();
  }

 private:
  const TFormSetup& form_;
};

}  // namespace

void TFormSetup::RunInstallation() {
  // Only a package that was prepared in full and allowed: a click forged while a refusal box
  // shows finds nothing to install.
  if (!PreparationAccepted || installation_running_) return;
  installation_running_ = true;
  bool completed = false;
  bool error_reported = false;
  try {
    TProgressRows rows(*this, LabelIdentity.Top());  // removed however the installation ends
    TErrorPrompt prompt(*this);
    InstallationInputs inputs;
    inputs.PackageFile = &package_;
    inputs.Messages = &Messages;
    inputs.Header = &Header;
    inputs.Folders = &Folders;
    inputs.Script = &Script;
    inputs.HeaderFiles = &Extracted;
    inputs.Previous = &Previous;
    TInstallation installation(inputs, rows, prompt);
    installation.Run();
    error_reported = installation.ErrorReported();
    completed = true;
  } catch (const EAbortInstallation&) {
  } catch (const std::exception& e) {
    TApplication::DiscardInput();
    std::string text;
    try {
      text = Messages.Format(msg::kErrorPromptStart, {ProductTitle()}) + "\r\r" + e.what();
    } catch (const std::exception&) {
      text = e.what();
    }
    MessageBoxA(Handle(), text.c_str(), Caption().c_str(), MB_OK | MB_ICONERROR);
  }
  installation_running_ = false;
  if (completed)
    FinishInstallation(error_reported);
  else
    ShowInstallationAborted();
}

void TFormSetup::FinishInstallation(bool error_reported) {
  SupportLibrary.FinishDeployment(Previous.LogPath);
  // What was typed and clicked meanwhile was meant for the progress page, not for the end
  // page's default button.
  TApplication::DiscardInput();
  const uint8_t flags = Script.Finish.InstallFlags;
  if (!(flags & (kFlagShowCompletionPage | kFlagRestart))) {
    BtnDoneClick();
    return;
  }
  const std::string product = Header.ProductName + " " + Header.ProductVersion;
  LabelDone.SetCaption(Messages.Format(error_reported ? msg::kCompletedWithErrors : msg::kCompleted, {product}));
  LabelDone.Show();
  if (flags & kFlagRestart) {
    LabelReboot.SetCaption(Messages.Get(msg::kRestartNotice));
    BtnRebootNow.SetCaption(Messages.Get(msg::kRestartNowCaption));
    BtnRebootLater.SetCaption(Messages.Get(msg::kRestartLaterCaption));
    LabelReboot.Show();
    BtnRebootNow.Show();
    BtnRebootLater.Show();
    BtnRebootNow.SetFocus();
  } else {
    BtnDone.SetCaption(Messages.Get(msg::kDoneCaption));
    BtnDone.Show();
    BtnDone.SetFocus();
  }
  SetPage(TWizardPage::kEnd);
}

void TFormSetup::ShowInstallationAborted() {
  TApplication::DiscardInput();
  LabelDone.SetCaption(Messages.Get(msg::kAborted));
  LabelDone.Show();
  BtnDone.SetCaption(Messages.Get(msg::kOkCaption));
  // Nothing of the end actions after an installation that did not finish.
  BtnDone.OnClick = [this] { BtnExitClick(); };
  BtnDone.Show();
  BtnDone.SetFocus();
  SetPage(TWizardPage::kEnd);
}

void TFormSetup::BtnDoneClick() {
  const TFinishOptions& finish = Script.Finish;
  const uint8_t flags = finish.InstallFlags;
  if (flags & kFlagOpenProgramMenu) {
    if (const TSpecialFolder* menu = Folders.Special.Find(kAppMenuKey))
      ShellExecuteA(nullptr, "open", menu->Path.c_str(), nullptr, nullptr, SW_SHOW);
  }
  if (flags & kFlagRunAfterInstall) {
    const std::vector<std::string>& installed = Script.DataFiles.InstalledPaths;
    const size_t program = finish.RunAfterInstall;
    if (program < installed.size() && !installed[program].empty()) {
      const std::string& path = installed[program];
      const std::string folder = FolderOf(path);
      ShellExecuteA(nullptr, "open", path.c_str(), finish.RunAfterParameters.c_str(), folder.c_str(),
                    SW_SHOW);
    }
  }
  Close();
}

void TFormSetup::BtnRebootNowClick() {
  const bool restarting = Seams.RestartWindows ? Seams.RestartWindows() : RestartWindowsNow();
  if (!restarting) {
    // Leaving the user to think Windows restarts would leave the replaced files waiting.
    MessageBoxA(Handle(),
                "Windows could not be restarted. Please restart it yourself to complete the installation.",
                Caption().c_str(), MB_OK | MB_ICONWARNING);
  }
  Close();
}

}  // namespace vantrell
