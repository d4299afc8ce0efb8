// Setup.exe installing the demo package from a click on Install to its completion page, as a
// user drives it: the files with their stored dates, the uninstaller and its shared count, the
// log, the registry, a second installation over the first, a file in use and a failing file.
#include <windows.h>
#include <shlwapi.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/e2e/demo_support.h"
#include "engine/e2e/setup_driver.h"
#include "engine/files/unix_tools_test_support.h"
#include "engine/files/win32_test_support.h"
#include "engine/wizard/control_ids.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/manifest.h"

namespace vantrell::e2e {
namespace {

namespace id = control_id;
using testing::Win32FileExists;
using testing::Win32ReadFile;

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveDemoInstallation(); }
  void TearDown() override { RemoveDemoInstallation(); }

  std::string BuildDemo(const std::string& name = "demo.pkg") { return e2e::BuildDemo(folder_, name); }

  TempFolder folder_;
  DemoPaths paths_;
};

uint32_t DosStamp(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  FILETIME write{}, local{};
  GetFileTime(file, nullptr, nullptr, &write);
  CloseHandle(file);
  FileTimeToLocalFileTime(&write, &local);
  WORD date = 0, time = 0;
  FileTimeToDosDateTime(&local, &date, &time);
  return uint32_t(date) << 16 | time;
}

// The last-write time of a file, and its change time: the engine gives every file it writes its
// stored date, so only the change time, which any write or new date moves on, tells a rewritten
// file from one left alone.
struct FileTimes {
  int64_t Write = 0, Change = 0;
  bool operator==(const FileTimes&) const = default;
};

FileTimes Times(const std::string& path) {
  struct BasicInfo {
    LARGE_INTEGER CreationTime, LastAccessTime, LastWriteTime, ChangeTime;
    DWORD FileAttributes;
  };
  using QueryFunction = BOOL(WINAPI*)(HANDLE, int, void*, DWORD);
  constexpr int kFileBasicInfo = 0;
  static const auto query = reinterpret_cast<QueryFunction>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetFileInformationByHandleEx")));
  FileTimes times;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return times;
  BasicInfo info{};
  if (query && query(file, kFileBasicInfo, &info, sizeof info)) {
    times.Write = info.LastWriteTime.QuadPart;
    times.Change = info.ChangeTime.QuadPart;
  }
  CloseHandle(file);
  return times;
}

// The demo's files: installed path and source.
std::vector<std::pair<std::string, std::string>> DemoFiles(const DemoPaths& p) {
  return {
      {p.App + "\\DemoApp.exe", "examples/demo/files/DemoApp.exe"},
      {p.App + "\\readme.txt", "examples/demo/files/readme.txt"},
      {p.Common + "\\Docs\\manual.txt", "examples/demo/files/docs/manual.txt"},
      {p.Uninstaller(), "UnPentaro.exe"},
  };
}

// The log of a first installation of the demo, line by line as the uninstaller reads it.
std::string ExpectedDemoLog(const DemoPaths& p) {
  const std::string app = p.App + "\\DemoApp.exe";
  const std::vector<std::string> lines = {
      "; Vantrell Installation Log",
      "; Please do not delete or alter this file.",
      "; It is needed whenever you want to update or uninstall Mirelda Vantrell Demo 1.2",
      "; Written by the installer of the Vantrell package builder,",
      "; made by Mirelda.",
      "1",
      "Mirelda Vantrell Demo 1.2",
      "2024", "5", "1",
      "Mirelda", "Vantrell Demo", "1.2",
      // The uninstaller's texts, unformatted.
      "Removes %s from this computer", "Uninstall",
      "Do you really want to remove this product and all of its parts?",
      "Removing the files of the product", "The product has been removed from this computer.",
      "Some files could not be removed; you may delete them yourself.",
      "\"" + app + "\" /uninstalled",
      "3",
      "%APPFOLDER%", "&Application folder", p.App,
      "%APPCOMMONFOLDER%", "Co&mmon files folder", "*" + p.Common,
      "%APPMENU%", "&Program menu folder", p.Menu,
      "3",
      "Program", "S",
      "Documents", "S",
      "Samples", "",
      // Files in data-file order after the uninstaller, then links, then internet shortcuts.
      p.Uninstaller(),
      p.App + "\\readme.txt",
      app,
      p.Common + "\\Docs\\manual.txt",
      p.Menu + "\\Vantrell Demo.lnk",
      p.Menu + "\\Read me.lnk",
      p.Desktop + "\\Vantrell Demo.lnk",
      p.Menu + "\\Uninstall Mirelda Vantrell Demo 1.2.lnk",
      p.Menu + "\\Vantrell Demo on the web.url",
      "%%%",
      // Sorted ignoring case; a tab sorts before every letter and the backslash.
      "HKEY_CURRENT_USER\\Software\\Mirelda\\Vantrell Demo\tInstallFolder",
      "HKEY_CURRENT_USER\\Software\\Mirelda\\Vantrell Demo\tRuns",
      "HKEY_CURRENT_USER\\Software\\Mirelda\\Vantrell Demo\tWindowPlacement",
      "HKEY_CURRENT_USER\\Software\\Mirelda\\Vantrell Demo\\Settings\t",
      "HKEY_CURRENT_USER\\Software\\Mirelda\\Vantrell Demo\\Settings\tSamples",
      std::string("HKEY_LOCAL_MACHINE\\") + kUninstallDemo + "\tDisplayName",
      std::string("HKEY_LOCAL_MACHINE\\") + kUninstallDemo + "\tUninstallString",
      "HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tVantrell Demo",
      "HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Vantrell Demo\tVersion",
      "%%%",
      ".vdemo", "", "Vantrell Demo document", "", app + ",0",
      "open", "", "\"" + app + "\" \"%1\"",
      "print", "", "\"" + app + "\" /print \"%1\"",
      "%",
      "%%%",
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

TEST_F(InstallTest, DemoInstallsFromTheMainPageToTheCompletionPage) {
  const std::string package = BuildDemo();
  {
    DemoRun run(package);
    ASSERT_NE(run.Window(), nullptr);
    run.StartInstallation();
    ASSERT_TRUE(run.WaitForEndPage());
    EXPECT_TRUE(ControlVisible(run.Window(), id::kBtnDone));
    EXPECT_FALSE(ControlVisible(run.Window(), id::kBtnRebootNow));
    EXPECT_EQ(WindowText(GetDlgItem(run.Window(), id::kBtnDone)), "&Finish");
    // Closing the window ends the program without the end actions.
    PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(run.Process().WaitForExit(), 0u);
  }
  for (const auto& [installed, source] : DemoFiles(paths_)) {
    const std::string from = source == "UnPentaro.exe" ? ProgramFolder() + source : SourcePath(source);
    EXPECT_EQ(Win32ReadFile(installed), Win32ReadFile(from)) << installed;
    EXPECT_EQ(DosStamp(installed), DosStamp(from)) << installed << " keeps the stored date";
  }
  EXPECT_FALSE(Win32FileExists(paths_.App + "\\Samples")) << "Samples is not chosen";
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kSharedDlls, paths_.Uninstaller()), "dword:1");
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kSharedDlls, paths_.Common + "\\Docs\\manual.txt"), "dword:1");
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, "Software\\Mirelda\\Harlune", "Vantrell Demo"), paths_.Log());
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kUninstallDemo, "UninstallString"),
            paths_.Uninstaller() + " \"" + paths_.Log() + "\"");
  EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Mirelda\\Vantrell Demo", "InstallFolder"), paths_.App);
  EXPECT_EQ(RegistryText(HKEY_CURRENT_USER, "Software\\Mirelda\\Vantrell Demo", "Runs"), "dword:0");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, ".vdemo", ""), "vdemofile");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "vdemofile\\shell\\open\\command", ""),
            "\"" + paths_.App + "\\DemoApp.exe\" \"%1\"");
  for (const std::string& link : {paths_.Menu + "\\Vantrell Demo.lnk", paths_.Menu + "\\Read me.lnk",
                                  paths_.Desktop + "\\Vantrell Demo.lnk",
                                  paths_.Menu + "\\Uninstall Mirelda Vantrell Demo 1.2.lnk"})
    EXPECT_TRUE(Win32FileExists(link)) << link;
  EXPECT_EQ(Win32ReadFile(paths_.Log()), ExpectedDemoLog(paths_));
  EXPECT_EQ(Win32ReadFile(paths_.Menu + "\\Vantrell Demo on the web.url"),
            "[InternetShortcut]\r\nURL=https://www.mirelda.example/demo\r\n");

  // The uninstaller's link as an outside reader of the format sees it.
  const std::string link = paths_.Menu + "\\Uninstall Mirelda Vantrell Demo 1.2.lnk";
  const auto lnkinfo = testing::RunUnixShell("lnkinfo '" + testing::UnixPath(link) + "'", folder_.Path());
  ASSERT_TRUE(lnkinfo) << "the shell did not run";
  EXPECT_EQ(testing::LnkinfoField(*lnkinfo, "Local path"), paths_.Uninstaller()) << *lnkinfo;
  EXPECT_EQ(testing::LnkinfoField(*lnkinfo, "Command line arguments"), "\"" + paths_.Log() + "\"");
  EXPECT_EQ(testing::LnkinfoField(*lnkinfo, "Description"), "Removes Mirelda Vantrell Demo 1.2 from this computer");
  EXPECT_EQ(testing::LnkinfoField(*lnkinfo, "Working directory"), paths_.Windows + "\\");
}

void SetDefault(const std::string& key_path, const std::string& text) {
  const OwnedKey key = CreateRegistryKey(HKEY_CLASSES_ROOT, key_path, KEY_ALL_ACCESS, 0);
  if (!key) return;
  RegSetValueExA(key.get(), "", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
}

// A file type whose extension already names a class: the class takes the package's description,
// icon and verbs, and the log keeps what they were before, for the uninstaller to put back.
TEST_F(InstallTest, AFileTypeOfAnExistingClassKeepsItsPriorValuesInTheLog) {
  SetDefault(".vdemo", "OtherApp.Document");
  SetDefault("OtherApp.Document", "Other document");
  SetDefault("OtherApp.Document\\DefaultIcon", "C:\\Other\\other.exe,2");
  SetDefault("OtherApp.Document\\shell\\open\\command", "\"C:\\Other\\other.exe\" \"%1\"");
  const std::string package = BuildDemo();
  {
    DemoRun run(package);
    ASSERT_NE(run.Window(), nullptr);
    run.StartInstallation();
    ASSERT_TRUE(run.WaitForEndPage());
    PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    run.Process().WaitForExit();
  }
  const std::string app = paths_.App + "\\DemoApp.exe";
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, ".vdemo", ""), "OtherApp.Document") << "the class is kept";
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "OtherApp.Document", ""), "Vantrell Demo document");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "OtherApp.Document\\shell\\open\\command", ""),
            "\"" + app + "\" \"%1\"");
  const std::string block = ".vdemo\r\nOther document\r\nVantrell Demo document\r\nC:\\Other\\other.exe,2\r\n" + app +
                            ",0\r\nopen\r\n\"C:\\Other\\other.exe\" \"%1\"\r\n\"" + app + "\" \"%1\"\r\nprint\r\n\r\n\"" +
                            app + "\" /print \"%1\"\r\n%\r\n%%%\r\n";
  const std::string log = Win32ReadFile(paths_.Log());
  EXPECT_TRUE(log.ends_with(block)) << log.substr(log.size() > 400 ? log.size() - 400 : 0);
  SHDeleteKeyA(HKEY_CLASSES_ROOT, "OtherApp.Document");
}

bool IsDefaultButton(HWND window, int button_id) {
  return (GetWindowLongA(GetDlgItem(window, button_id), GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON;
}

std::string PendingMoves() {
  const OwnedKey key =
      OpenRegistryKey(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", KEY_QUERY_VALUE);
  if (!key) return "";
  DWORD size = 0;
  std::string moves;
  if (RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    moves.resize(size);
    RegQueryValueExA(key.get(), "PendingFileRenameOperations", nullptr, nullptr, reinterpret_cast<BYTE*>(moves.data()),
                     &size);
  }
  return moves;
}

// Installs the demo once more over an installation of it: the earlier log is found, the
// components button is the default for the same release, the files that are the same stay
// untouched, the shared counts rise, and nothing is removed.
TEST_F(InstallTest, ASecondInstallationFindsTheFirstAndLeavesIdenticalFilesAlone) {
  const std::string package = BuildDemo();
  {
    DemoRun first(package);
    ASSERT_NE(first.Window(), nullptr);
    EXPECT_TRUE(IsDefaultButton(first.Window(), id::kBtnInstall));
    first.StartInstallation();
    ASSERT_TRUE(first.WaitForEndPage());
    PostMessageA(first.Window(), WM_CLOSE, 0, 0);
    first.Process().WaitForExit();
  }
  const std::string first_log = Win32ReadFile(paths_.Log());
  std::vector<FileTimes> times;
  for (const auto& [installed, source] : DemoFiles(paths_)) {
    times.push_back(Times(installed));
    ASSERT_NE(times.back().Change, 0) << installed << ": no change time";
  }

  {
    DemoRun second(package);
    ASSERT_NE(second.Window(), nullptr);
    EXPECT_TRUE(IsDefaultButton(second.Window(), id::kBtnComponents)) << "the same release: choose first";
    EXPECT_FALSE(IsDefaultButton(second.Window(), id::kBtnInstall));
    second.StartInstallation();
    ASSERT_TRUE(second.WaitForEndPage());
    PostMessageA(second.Window(), WM_CLOSE, 0, 0);
    second.Process().WaitForExit();
  }
  size_t i = 0;
  for (const auto& [installed, source] : DemoFiles(paths_)) {
    EXPECT_TRUE(Times(installed) == times[i]) << installed << " was rewritten";
    ++i;
  }
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, "Software\\Mirelda\\Harlune", "Vantrell Demo"), paths_.Log());
  EXPECT_EQ(Win32ReadFile(paths_.Log()), first_log) << "the same installation writes the same log";
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kSharedDlls, paths_.Uninstaller()), "dword:2");
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kSharedDlls, paths_.Common + "\\Docs\\manual.txt"), "dword:2");
  for (const auto& [installed, source] : DemoFiles(paths_)) EXPECT_TRUE(Win32FileExists(installed)) << installed;
}

// The program held open without sharing cannot be written: it goes to a replacement name in its
// folder, moved over it at the next start, and the restart page asks for the restart.
TEST_F(InstallTest, AProgramInUseIsReplacedAtTheNextStart) {
  const std::string package = BuildDemo();
  CreateDirectoryA(paths_.App.c_str(), nullptr);
  const std::string program = paths_.App + "\\DemoApp.exe";
  {
    std::ofstream(program, std::ios::binary) << "an older program";
  }
  // Older than anything packaged, so that mode "older" replaces it.
  HANDLE held = CreateFileA(program.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  FILETIME old_time{};
  SYSTEMTIME y2000 = {2000, 1, 0, 1, 0, 0, 0, 0};
  SystemTimeToFileTime(&y2000, &old_time);
  SetFileTime(held, nullptr, nullptr, &old_time);
  DemoRun run(package);
  ASSERT_NE(run.Window(), nullptr);
  run.StartInstallation();
  ASSERT_TRUE(run.WaitForEndPage());
  EXPECT_TRUE(ControlVisible(run.Window(), id::kBtnRebootNow));
  EXPECT_TRUE(ControlVisible(run.Window(), id::kBtnRebootLater));
  EXPECT_FALSE(ControlVisible(run.Window(), id::kBtnDone));
  CloseHandle(held);
  EXPECT_EQ(Win32ReadFile(program), "an older program");
  char short_program[MAX_PATH + 1] = {};
  GetShortPathNameA(program.c_str(), short_program, sizeof short_program);
  const std::string moves = PendingMoves();
  EXPECT_TRUE(moves.find(program) != std::string::npos || moves.find(short_program) != std::string::npos)
      << "no delayed move onto " << program;
  PostClick(run.Window(), id::kBtnRebootLater);
  EXPECT_EQ(run.Process().WaitForExit(), 0u);
}

// A destination that is a folder cannot take its file: the error question, answered No, ends
// the file phase; the installation still finishes, and the end page closes on Done.
TEST_F(InstallTest, NoToAFileErrorEndsTheFilesButTheInstallationFinishes) {
  const std::string package = BuildDemo();
  ASSERT_TRUE(CreateDirectoryA(paths_.App.c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryA((paths_.App + "\\DemoApp.exe").c_str(), nullptr));
  DemoRun run(package);
  ASSERT_NE(run.Window(), nullptr);
  run.StartInstallation();
  HWND box = run.Process().WaitForWindow("#32770", 60000);
  ASSERT_NE(box, nullptr);
  const std::string text = MessageBoxText(box);
  EXPECT_NE(text.find(paths_.App + "\\DemoApp.exe"), std::string::npos) << text;
  EXPECT_NE(text.find("Do you want to continue the installation"), std::string::npos) << text;
  PressButton(box, IDNO);
  ASSERT_TRUE(run.WaitForEndPage());
  EXPECT_TRUE(ControlVisible(run.Window(), id::kBtnDone));
  EXPECT_FALSE(Win32FileExists(paths_.Common + "\\Docs\\manual.txt")) << "files after the refused one are skipped";
  EXPECT_FALSE(Win32FileExists(paths_.Menu + "\\Vantrell Demo.lnk")) << "and so are the shortcuts";
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kUninstallDemo, "DisplayName"), "Mirelda Vantrell Demo 1.2")
      << "the registry phase still runs";
  PostMessageA(run.Window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(run.Process().WaitForExit(), 0u);
}

}  // namespace
}  // namespace vantrell::e2e
