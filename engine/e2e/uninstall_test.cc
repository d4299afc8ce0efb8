// UnPentaro.exe removing the demo installation as a user does it: the uninstall entry's command
// line, the question answered Yes or No, the end message; and what a changed log cannot make it do.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/util/ansi_case.h"
#include "engine/e2e/demo_support.h"
#include "engine/e2e/planted_libraries.h"

namespace vantrell::e2e {
namespace {

using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32WriteFile;

// --- the state of the machine, to compare before and after

void ListFiles(const std::string& folder, const std::string& skip, bool below,
               std::map<std::string, std::string>& out) {
  WIN32_FIND_DATAA found;
  HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  do {
    const std::string name = found.cFileName;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "\\" + name;
    if (AnsiSameText(path, skip)) continue;
    const bool is_folder = found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
    out[AnsiUpperCase(path)] = is_folder ? "<folder>" : std::to_string(found.nFileSizeLow);
    if (is_folder && below) ListFiles(path, skip, below, out);
  } while (FindNextFileA(find, &found));
  FindClose(find);
}

// The file classes: thousands of keys of the system's, of which the demo's are listed whole and
// the rest by name only (a class left behind by the uninstaller still shows).
bool ListedWhole(const std::string& path) {
  const std::string classes = "Software\\Classes\\";
  if (path.size() <= classes.size() || !AnsiSameText(path.substr(0, classes.size()), classes)) return true;
  const std::string name = AnsiLowerCase(path.substr(classes.size()));
  return name.starts_with(".vdemo") || name.starts_with("vdemofile") || name.starts_with("otherapp");
}

void ListKeys(HKEY root, const std::string& path, std::map<std::string, std::string>& out) {
  OwnedKey key = OpenRegistryKey(root, path, KEY_READ);
  if (!key) return;
  out[AnsiUpperCase(path)] = "<key>";
  char name[16384];
  std::vector<BYTE> data(1 << 16);
  for (DWORD i = 0;; ++i) {
    DWORD name_size = sizeof name, data_size = static_cast<DWORD>(data.size()), type = 0;
    if (RegEnumValueA(key.get(), i, name, &name_size, nullptr, &type, data.data(), &data_size) != ERROR_SUCCESS) break;
    out[AnsiUpperCase(path) + "\t" + name] = std::string(reinterpret_cast<char*>(data.data()), data_size);
  }
  std::vector<std::string> subkeys;
  for (DWORD i = 0;; ++i) {
    DWORD name_size = sizeof name;
    if (RegEnumKeyExA(key.get(), i, name, &name_size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    subkeys.push_back(name);
  }
  key.Reset();  // before the walk below, which opens a key per level
  for (const std::string& subkey : subkeys) {
    const std::string below = path + "\\" + subkey;
    if (ListedWhole(below))
      ListKeys(root, below, out);
    else
      out[AnsiUpperCase(below)] = "<key>";
  }
}

// The files of every place an installation writes to (the program files with the common
// files, the program menu, the desktop's and the Windows folder's own files; not the whole
// drive: the profile folders of a Wine prefix lead into the host's home), and the two software
// trees of the registry.
// The engine's own "Setup" value under the maker's key is written by every start of Setup.exe,
// before any installation, and belongs to no product.
std::map<std::string, std::string> MachineState() {
  std::map<std::string, std::string> state;
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  std::string temp_folder = temp;
  if (temp_folder.back() == '\\') temp_folder.pop_back();
  std::map<std::string, std::string> files, machine, user;
  const char* version = "Software\\Microsoft\\Windows\\CurrentVersion";
  const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  ListFiles(RegistryText(HKEY_LOCAL_MACHINE, version, "ProgramFilesDir"), temp_folder, true, files);
  ListFiles(RegistryText(HKEY_CURRENT_USER, shell, "Programs"), temp_folder, true, files);
  // The desktop is the host's own desktop folder under Wine: its top only.
  ListFiles(RegistryText(HKEY_CURRENT_USER, shell, "Desktop"), temp_folder, false, files);
  ListFiles(DemoPaths().Windows, temp_folder, false, files);
  ListKeys(HKEY_LOCAL_MACHINE, "Software", machine);
  ListKeys(HKEY_CURRENT_USER, "Software", user);
  for (auto& [k, v] : files) state["file " + k] = v;
  for (auto& [k, v] : machine) state["HKLM " + k] = v;
  for (auto& [k, v] : user) state["HKCU " + k] = v;
  state.erase("HKLM SOFTWARE\\MIRELDA\\HARLUNE\tSetup");
  state.erase("HKLM SOFTWARE\\MIRELDA\\HARLUNE");
  state.erase("HKLM SOFTWARE\\MIRELDA");
  // The system's list of shared-library counts may be created by the first installation; it is
  // everybody's and stays.
  state.erase("HKLM SOFTWARE\\MICROSOFT\\WINDOWS\\CURRENTVERSION\\SHAREDDLLS");
  return state;
}

std::string Differences(const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after) {
  std::string text;
  for (const auto& [k, v] : before)
    if (!after.count(k)) text += "gone: " + k + "\n";
    else if (after.at(k) != v) text += "changed: " + k + "\n";
  for (const auto& [k, v] : after)
    if (!before.count(k)) text += "new: " + k + "\n";
  return text;
}

// Volatile parts of a Wine prefix (the shell's own bookkeeping, and the host's menu entries that
// Wine writes for every shortcut through the profile folders it links to the host) are not the
// product's.
bool IsVolatile(const std::string& line) {
  if (line.size() > 8 && line.compare(line.size() - 8, 8, ".DESKTOP") == 0) return true;
  for (const char* part : {"\\.CONFIG\\MENUS\\", "\\EXPLORER\\", "\\WINE\\", "\\MOUNTEDDEVICES", "\\CURRENTCONTROLSET", "\\RECENT",
                           "\\SESSION MANAGER", "\\SHELLNEW", "\\FONTS", "WINDOWS\\SYSTEM32\\", "\\DEVICES",
                           "\\LOGS", "\\INF\\"})
    if (line.find(part) != std::string::npos) return true;
  return false;
}

std::string ProductDifferences(const std::map<std::string, std::string>& before,
                               const std::map<std::string, std::string>& after) {
  std::string all = Differences(before, after), kept;
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\n', start);
    const std::string line = all.substr(start, end - start);
    if (!IsVolatile(line)) kept += line + "\n";
    start = end + 1;
  }
  return kept;
}

// --- driving the uninstaller

struct BoxSearch {
  std::string caption;
  HWND found = nullptr;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<BoxSearch*>(param);
  char name[64] = {};
  GetClassNameA(window, name, sizeof name);
  if (IsWindowVisible(window) && std::string(name) == "#32770" && WindowText(window) == search->caption) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A message box of any process with `caption` (the uninstaller runs on from a copy of itself).
HWND WaitForBox(const std::string& caption, DWORD timeout_ms = 20000) {
  BoxSearch search{caption};
  WaitUntil([&] {
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found != nullptr;
  }, timeout_ms);
  return search.found;
}

// Waits for the process of `window` to end.
void WaitForOwner(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, pid)) {
    WaitForSingleObject(process, 30000);
    CloseHandle(process);
  }
}

// Starts a command line and waits until its first process ends (the copy it starts runs on).
DWORD Start(const std::string& command_line) {
  std::string command = command_line;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 99;
  WaitForSingleObject(info.hProcess, 20000);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  return code;
}

class UninstallTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveDemoInstallation(); }
  void TearDown() override { RemoveDemoInstallation(); }

  void Install() {
    DemoRun run(BuildDemo(folder_));
    ASSERT_NE(run.Window(), nullptr);
    run.StartInstallation();
    ASSERT_TRUE(run.WaitForEndPage());
    PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    run.Process().WaitForExit();
  }

  std::string UninstallCommand() { return RegistryText(HKEY_LOCAL_MACHINE, kUninstallDemo, "UninstallString"); }

  // Runs the entry's command line and answers the question; returns the end message's text.
  std::string Uninstall(bool yes = true) {
    const std::string command = UninstallCommand();
    EXPECT_EQ(Start(command), 0u) << command;
    HWND question = WaitForBox("Uninstall");
    if (!question) return "<no question>";
    EXPECT_NE(MessageBoxText(question).find("Do you really want to remove"), std::string::npos);
    PressButton(question, yes ? IDYES : IDNO);
    if (!yes) {
      WaitForOwner(question);
      return "";
    }
    HWND end = WaitForBox("Uninstall", 60000);
    if (!end) return "<no end message>";
    const std::string text = MessageBoxText(end);
    PressButton(end, IDOK);
    WaitForOwner(end);
    return text;
  }

  TempFolder folder_;
  DemoPaths paths_;
};

TEST_F(UninstallTest, InstallThenUninstallLeavesTheMachineAsItWas) {
  const auto before = MachineState();
  ASSERT_NO_FATAL_FAILURE(Install());
  ASSERT_TRUE(Win32FileExists(paths_.Log()));
  const std::string text = Uninstall();
  EXPECT_EQ(text, "The product has been removed from this computer.");
  EXPECT_EQ(ProductDifferences(before, MachineState()), "");
  EXPECT_FALSE(Win32FileExists(paths_.Uninstaller()));
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, ".vdemo", ""), "<no key>");
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kUninstallDemo, "DisplayName"), "<no key>");
}

TEST_F(UninstallTest, AUsersFileKeepsItsFolderAndPriorFileTypeValuesComeBack) {
  // The extension already names a class with a description of its own.
  RegSetValueExA(CreateRegistryKey(HKEY_CLASSES_ROOT, ".vdemo", KEY_ALL_ACCESS, 0).get(), "", 0, REG_SZ,
                 reinterpret_cast<const BYTE*>("vdemofile"), 10);
  RegSetValueExA(CreateRegistryKey(HKEY_CLASSES_ROOT, "vdemofile", KEY_ALL_ACCESS, 0).get(), "", 0, REG_SZ,
                 reinterpret_cast<const BYTE*>("Old description"), 16);
  ASSERT_NO_FATAL_FAILURE(Install());
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "vdemofile", ""), "Vantrell Demo document");
  const std::string own = paths_.App + "\\my notes.txt";
  ASSERT_TRUE(Win32WriteFile(own, "mine"));
  const std::string text = Uninstall();
  EXPECT_NE(text.find("Some files could not be removed"), std::string::npos) << text;
  EXPECT_NE(text.find(paths_.App), std::string::npos) << text;
  EXPECT_EQ(Win32ReadFile(own), "mine");
  EXPECT_FALSE(Win32FileExists(paths_.App + "\\DemoApp.exe"));
  EXPECT_FALSE(Win32FileExists(paths_.Log()));
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "vdemofile", ""), "Old description");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, "vdemofile\\shell\\open\\command", ""), "<no key>");
  EXPECT_EQ(RegistryText(HKEY_CLASSES_ROOT, ".vdemo", ""), "vdemofile");
}

TEST_F(UninstallTest, NoRemovesNothing) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const auto installed = MachineState();
  EXPECT_EQ(Uninstall(false), "");
  EXPECT_EQ(ProductDifferences(installed, MachineState()), "");
}

TEST_F(UninstallTest, TwoProductsShareTheUninstallerAndASharedFile) {
  ASSERT_NO_FATAL_FAILURE(Install());
  // A second product with the same shared files counts them once more.
  {
    const OwnedKey counts = OpenRegistryKey(HKEY_LOCAL_MACHINE, kSharedDlls, KEY_ALL_ACCESS);
    ASSERT_TRUE(counts);
    const DWORD two = 2;
    for (const std::string& shared : {paths_.Uninstaller(), paths_.Common + "\\Docs\\manual.txt"})
      RegSetValueExA(counts.get(), shared.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), sizeof two);
  }
  Uninstall();
  EXPECT_TRUE(Win32FileExists(paths_.Uninstaller()));
  EXPECT_TRUE(Win32FileExists(paths_.Common + "\\Docs\\manual.txt"));
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kSharedDlls, paths_.Uninstaller()), "dword:1");
  EXPECT_EQ(RegistryText(HKEY_LOCAL_MACHINE, kSharedDlls, paths_.Common + "\\Docs\\manual.txt"), "dword:1");
  EXPECT_FALSE(Win32FileExists(paths_.App + "\\DemoApp.exe"));
}

TEST_F(UninstallTest, AFileInUseIsScheduled) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const std::string program = paths_.App + "\\DemoApp.exe";
  HANDLE held = CreateFileA(program.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE) << "error " << GetLastError();
  const std::string text = Uninstall();
  CloseHandle(held);
  EXPECT_NE(text.find(program), std::string::npos) << text;
  EXPECT_TRUE(RemovedOrScheduled(program));
}

// The uninstaller runs on from a copy of itself in the temporary folder, beside whatever else
// lies there.
TEST_F(UninstallTest, NoLibraryInTheTemporaryFolderIsLoaded) {
  ASSERT_NO_FATAL_FAILURE(Install());
  TempFolder temp;
  ASSERT_NO_FATAL_FAILURE(PlantLibraries(temp.Path()));
  std::vector<std::string> modules;
  {
    const testing::TemporaryFolderVariables children(temp.Path());
    EXPECT_EQ(Start(UninstallCommand()), 0u);
    HWND question = WaitForBox("Uninstall");
    ASSERT_NE(question, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(question, &pid);
    modules = ModulePaths(pid);
    PressButton(question, IDNO);
    WaitForOwner(question);
  }
  EXPECT_GT(modules.size(), 3u) << "the module list was read";
  for (const std::string& path : modules) {
    if (AnsiUpperCase(path).ends_with(".TMP")) continue;  // the copy itself
    EXPECT_FALSE(StartsWithNoCase(path, temp.Path())) << path << " was loaded";
  }
}

TEST_F(UninstallTest, AChangedLogLeavesSystemFilesAndStrangePathsAlone) {
  ASSERT_NO_FATAL_FAILURE(Install());
  char system[MAX_PATH + 1] = {};
  GetSystemDirectoryA(system, sizeof system);
  const std::string kernel = std::string(system) + "\\kernel32.dll";
  const std::string outside = paths_.App + "\\..\\..\\x";
  const std::string outside_target = "C:\\x";
  ASSERT_TRUE(Win32WriteFile(outside_target, "not the product's"));
  std::string log = Win32ReadFile(paths_.Log());
  const size_t files = log.find(paths_.Uninstaller() + "\r\n");
  ASSERT_NE(files, std::string::npos);
  log.insert(files, kernel + "\r\n" + outside + "\r\n..\\..\\x\r\n");
  ASSERT_TRUE(Win32WriteFile(paths_.Log(), log));
  Uninstall();
  EXPECT_TRUE(Win32FileExists(kernel));
  EXPECT_EQ(Win32ReadFile(outside_target), "not the product's");
  DeleteFileA(outside_target.c_str());
  EXPECT_FALSE(Win32FileExists(paths_.App + "\\DemoApp.exe"));
}

TEST_F(UninstallTest, WrongArgumentsAndForeignLogsRemoveNothing) {
  ASSERT_NO_FATAL_FAILURE(Install());
  const std::string foreign = folder_.File("foreign.log");
  ASSERT_TRUE(Win32WriteFile(foreign, "; Some other log\r\n1\r\n"));
  const std::string exe = "\"" + paths_.Uninstaller() + "\"";
  for (const std::string& arguments : {std::string(""), "\"" + paths_.Log() + "\" extra",
                                       "\"" + folder_.File("missing.log") + "\"", "\"" + foreign + "\""}) {
    std::string command = exe + (arguments.empty() ? "" : " " + arguments);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    ASSERT_TRUE(CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
    HWND box = WaitForBox("Mirelda Vantrell");
    ASSERT_NE(box, nullptr) << command;
    PressButton(box, IDOK);
    WaitForSingleObject(info.hProcess, 10000);
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
  }
  EXPECT_TRUE(Win32FileExists(paths_.App + "\\DemoApp.exe"));
  EXPECT_TRUE(Win32FileExists(paths_.Log()));
}

}  // namespace
}  // namespace vantrell::e2e
