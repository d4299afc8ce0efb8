// The end of the installation: the support library told, the completion, restart or aborted
// page, and what the user chooses there.
#include <windows.h>
#include <shellapi.h>

#include "core/script/finish_options.h"
#include "core/setup/temp_folder.h"
#include "engine/setup/form_setup.h"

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

}  // namespace

void TFormSetup::FinishInstallation() {
  SupportLibrary.FinishDeployment(LogPath);
  const uint8_t flags = FinishOptions.InstallFlags;
  if (!(flags & (kFlagShowCompletionPage | kFlagRestart))) {
    BtnDoneClick();
    return;
  }
  LabelDone.SetCaption(Messages.Format(ErrorReported ? 69 : 45, {ProductName + " " + ProductVersion}));
  LabelDone.Show();
  if (flags & kFlagRestart) {
    LabelReboot.SetCaption(Messages.Get(47));
    BtnRebootNow.SetCaption(Messages.Get(48));
    BtnRebootLater.SetCaption(Messages.Get(49));
    LabelReboot.Show();
    BtnRebootNow.Show();
    BtnRebootLater.Show();
    BtnRebootNow.SetFocus();
  } else {
    BtnDone.SetCaption(Messages.Get(46));
    BtnDone.Show();
    BtnDone.SetFocus();
  }
  Page = TWizardPage::kEnd;
}

void TFormSetup::ShowInstallationAborted() {
  LabelDone.SetCaption(Messages.Get(68));
  LabelDone.Show();
  BtnDone.SetCaption(Messages.Get(35));
  // Nothing of the end actions after an installation that did not finish.
  BtnDone.OnClick = [this] { BtnExitClick(); };
  BtnDone.Show();
  BtnDone.SetFocus();
  Page = TWizardPage::kEnd;
}

void TFormSetup::BtnDoneClick() {
  const uint8_t flags = FinishOptions.InstallFlags;
  if (flags & kFlagOpenProgramMenu) {
    if (const TSpecialFolder* menu = SpecialFolders.Find(kAppMenuKey))
      ShellExecuteA(nullptr, "open", menu->Path.c_str(), nullptr, nullptr, SW_SHOW);
  }
  if (flags & kFlagRunAfterInstall) {
    const std::vector<std::string>& installed = DataFiles.InstalledPaths;
    const size_t program = FinishOptions.RunAfterInstall;
    if (program < installed.size() && !installed[program].empty()) {
      const std::string& path = installed[program];
      const std::string folder = FolderOf(path);
      ShellExecuteA(nullptr, "open", path.c_str(), FinishOptions.RunAfterParameters.c_str(), folder.c_str(),
                    SW_SHOW);
    }
  }
  Close();
}

void TFormSetup::BtnRebootNowClick() {
  const bool restarting = RestartWindows ? RestartWindows() : RestartWindowsNow();
  if (!restarting) {
    // Leaving the user to think Windows restarts would leave the replaced files waiting.
    MessageBoxA(Handle(),
                "Windows could not be restarted. Please restart it yourself to complete the installation.",
                Caption().c_str(), MB_OK | MB_ICONWARNING);
  }
  Close();
}

}  // namespace vantrell
