// The main window's start-up and end: the private temporary folder and the header blocks
// when it is created, the header fields when it is first shown, the clean-up when it goes.
#include "core/package/message_ids.h"
#include "core/setup/temp_folder.h"
#include "core/util/exceptions.h"
#include "engine/files/restart_files.h"
#include "engine/folders/dir_sel.h"
#include "engine/setup/temp_folder_win32.h"
#include "engine/wizard/form_setup.h"
#include "ui/program_file.h"

namespace vantrell {
namespace {

std::string OwnFolder() { return FolderOf(ProgramPath()); }

}  // namespace

void TFormSetup::FormCreate() {
  application_.OnHint = [this] { LabelHint.SetCaption(application_.Hint()); };
  // The copies (the support library among them) go into a folder of this run's own, which no
  // one else can have filled with libraries beforehand.
  const std::string temp = ChooseTempFolder(SystemTempPath(), OwnFolder());
  TempFolder = CreatePrivateFolder(temp);
  if (TempFolder.empty()) TempFolder = CreatePrivateFolder(OwnFolder());
  if (TempFolder.empty()) throw EInOutError("Cannot create a temporary folder in " + temp);
  Messages = MessageTable();
  Extracted = ExtractedHeaderFiles();
  Script.DataFiles = TDataFiles();

  package_.Open(package_path_);
  HeaderBlocks blocks = package_.ReadHeaderBlocks();
  Messages.Fill(blocks.messages_text);
  HeaderScript = std::move(blocks.header_script);
  BackgroundEnabled = blocks.background_enabled;
  BackgroundSettings = blocks.background_settings;

  BtnBack.SetCaption(Messages.Get(msg::kBackCaption));
  BtnProceed.SetCaption(Messages.Get(msg::kProceedCaption));
  BtnAbort.SetCaption(Messages.Get(msg::kAbortCaption));
  CheckComponentsDetail.SetCaption(Messages.Get(msg::kShowDetailsCaption));
}

void TFormSetup::FormShow() {
  try {
    AddAboutEntry();
    ShowIdentityFields();
    AddFolderFields();
    if (BackgroundEnabled != 0) ApplyBackgroundFields();
  } catch (...) {
    KeepFromInstalling();
    throw;
  }
}

void TFormSetup::KeepFromInstalling() {
  // CanInstall may already be set when a later field fails; nothing was prepared for it.
  CanInstall = false;
  BtnInstall.SetEnabled(false);
  BtnComponents.SetEnabled(false);
  BtnAdvanced.SetEnabled(false);
  // A readme whose extraction failed (or was never reached) has nothing to open.
  if (HeaderFiles[kReadmeFile].TempPath.empty()) BtnReadme.SetEnabled(false);
}

void TFormSetup::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  DestroyFolderPicker();
  // The library first: its file can only be deleted once it is unloaded.
  SupportLibrary.Unload();
  package_.Close();
  for (const HeaderFileCopy& copy : HeaderFiles) {
    if (!copy.TempPath.empty()) DeleteFileA(copy.TempPath.c_str());
  }
  RemoveFolderTree(TempFolder);
  // At every end, also when the user cancels on the first page.
  if (Seams.RemovesOwnFileAtEnd) RemoveOwnFile(Folders.System.WininitPath);
}

bool TFormSetup::AskForVolume(int volume) {
  std::string text = Messages.Format(msg::kInsertVolume, {volume});
  return MessageBoxA(Handle(), text.c_str(), Caption().c_str(), MB_RETRYCANCEL) == IDRETRY;
}

}  // namespace vantrell
