// An earlier installation of the product: found through the engine's registry value named after
// the product, its log read back into the folders, the component choices and the lists of the
// new installation, and the notice on the main page.
#include <windows.h>

#include <cstring>

#include "core/install/install_log.h"
#include "engine/files/win32_files.h"
#include "engine/install/log_file.h"
#include "engine/setup/form_setup.h"

namespace vantrell {
namespace {

constexpr int kNoticeLeft = 7;

class RegistryKey {
 public:
  explicit RegistryKey(HKEY key) : key_(key) {}
  ~RegistryKey() { RegCloseKey(key_); }
  RegistryKey(const RegistryKey&) = delete;
  RegistryKey& operator=(const RegistryKey&) = delete;
  HKEY get() const { return key_; }

 private:
  HKEY key_;
};

void AppendHint(TControl& control, const std::string& text) { control.SetHint(control.Hint() + " " + text); }

// Tells which release was installed before and moves the default button away from installing
// when that one is not older than this package.
void ShowPreviousNotice(TFormSetup& form, const std::string& title, int32_t previous_date) {
  const MessageTable& m = form.Messages;
  form.AddPreviousNotice(m.Format(51, {title}));
  if (form.ReleaseDate > previous_date) {
    form.AddPreviousNotice(m.Get(52));
    form.AddPreviousNotice(m.Get(53));
    AppendHint(form.BtnInstall, m.Get(53));
    AppendHint(form.BtnComponents, m.Get(56));
  } else if (form.ReleaseDate == previous_date) {
    form.AddPreviousNotice(m.Get(54));
    form.AddPreviousNotice(m.Get(55));
    form.AddPreviousNotice(m.Get(56));
    AppendHint(form.BtnComponents, m.Get(56));
    form.BtnInstall.SetDefault(false);
    form.BtnComponents.SetDefault(true);
    form.BtnComponents.SetFocus();
  } else {
    form.AddPreviousNotice(m.Get(57));
    form.AddPreviousNotice(m.Get(58));
    form.BtnInstall.SetDefault(false);
    form.BtnExit.SetDefault(true);
    form.BtnExit.SetFocus();
  }
}

}  // namespace

void TFormSetup::ReadPreviousLog() {
  HKEY opened = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSetupValueKey, 0, KEY_ALL_ACCESS, &opened) != ERROR_SUCCESS) return;
  RegistryKey key(opened);
  char value[256] = {};
  DWORD size = sizeof value;
  if (RegQueryValueExA(key.get(), ProductName.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(value),
                       &size) != ERROR_SUCCESS) {
    return;
  }
  LogPath.assign(value, strnlen(value, size));
  if (!IsExistingFile(LogPath)) {
    LogPath.clear();
    return;
  }

  // A log that exists but cannot be opened is the one error that leaves.
  FileLogLineReader reader(LogPath);
  PreviousLogTargets targets;
  targets.Folders = &SpecialFolders;
  targets.Components = &Components;
  targets.FileTypes = &FileTypes;
  targets.OldFiles = &OldFiles;
  targets.RegistryLog = &RegistryLog;
  targets.FileExists = IsExistingFile;
  targets.ShowNotice = [this](const std::string& title, int32_t date) { ShowPreviousNotice(*this, title, date); };
  ReadPreviousLogLines(reader, targets);
}

void TFormSetup::AddPreviousNotice(const std::string& text) {
  // The notice takes the place where the progress rows will be, 7 pixels higher.
  const int top = PreviousInstallLabels.empty()
                      ? LabelIdentity.Top() - 7
                      : PreviousInstallLabels.back()->Top() + PreviousInstallLabels.back()->Height();
  auto label = std::make_unique<TLabel>(*this);
  label->SetLeft(kNoticeLeft);
  label->SetTop(top);
  label->SetTransparent(true);
  label->SetCaption(text);
  PreviousInstallLabels.push_back(std::move(label));
}

}  // namespace vantrell
