#include "core/folders/system_folders.h"

#include "core/folders/dir_paths.h"

namespace vantrell {
namespace {

// Replaces `field` by the value when it counts; returns whether it did.
bool TakeValue(SystemFolderKey& key, const char* name, std::string& field) {
  std::string value = key.QueryValue(name);
  if (value.empty()) return false;
  field = RemoveBackslash(value);
  return true;
}

}  // namespace

SystemFolders ReadSystemFolders(SystemFolderSource& source) {
  SystemFolders f;

  f.WindowsFolder = source.WindowsDirectory();
  f.WindowsFolder =
      f.WindowsFolder.empty() ? "C:\\Windows" : RemoveBackslash(f.WindowsFolder);
  f.WininitPath = f.WindowsFolder + "\\WININIT.INI";

  f.SystemFolder = source.SystemDirectory();
  f.SystemFolder = f.SystemFolder.empty() ? f.WindowsFolder + "\\System"
                                          : RemoveBackslash(f.SystemFolder);

  f.ProgramFilesFolder = "C:\\Program Files";
  f.CommonFilesFolder = f.ProgramFilesFolder + "\\Common Files";
  if (auto key = source.OpenKey(RegistryHive::LocalMachine, kCurrentVersionKey)) {
    TakeValue(*key, "ProgramFilesDir", f.ProgramFilesFolder);
    // The default follows a program files folder that the registry may just have moved.
    if (!TakeValue(*key, "CommonFilesDir", f.CommonFilesFolder)) {
      f.CommonFilesFolder = f.ProgramFilesFolder + "\\Common Files";
    }
  }

  f.StartMenuFolder = f.WindowsFolder + "\\Start Menu";
  f.ProgramsFolder = f.StartMenuFolder + "\\Programs";
  f.StartupFolder = f.ProgramsFolder + "\\StartUp";
  f.DesktopFolder = f.WindowsFolder + "\\Desktop";
  f.SendToFolder = f.WindowsFolder + "\\SendTo";
  auto key = source.OpenKey(RegistryHive::CurrentUser, kShellFoldersKey);
  if (!key) return f;
  TakeValue(*key, "Start Menu", f.StartMenuFolder);
  // Each default is built again from the folder above it, which the registry may have moved.
  if (!TakeValue(*key, "Programs", f.ProgramsFolder)) {
    f.ProgramsFolder = f.StartMenuFolder + "\\Programs";
  }
  if (!TakeValue(*key, "Startup", f.StartupFolder)) {
    f.StartupFolder = f.ProgramsFolder + "\\StartUp";
  }
  TakeValue(*key, "Desktop", f.DesktopFolder);
  TakeValue(*key, "SendTo", f.SendToFolder);
  return f;
}

}  // namespace vantrell
