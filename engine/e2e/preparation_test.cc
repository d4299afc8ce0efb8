// Setup.exe prepared on packages that vpack's library builds in the test: the demo package's
// component tree as the user sees it, and a support library that vetoes the installation.
#include <windows.h>
// After windows.h, whose types it needs.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/package/package_writer.h"
#include "core/script/header_fields.h"
#include "core/script/setup_script.h"
#include "engine/e2e/demo_support.h"
#include "engine/e2e/hand_made_packages.h"
#include "engine/e2e/setup_driver.h"
#include "engine/wizard/control_ids.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/manifest.h"

namespace vantrell::e2e {
namespace {

// A folder of the source tree as this Windows program sees it (drive Z: is the Linux root).

std::string BuildPackage(const vpack::Manifest& manifest, const std::string& output) {
  vpack::BuildOptions options;
  options.Output = output;
  options.Threads = 1;
  vpack::BuildPackage(manifest, options);
  return output;
}

struct TreeItem {
  std::string Text;
  int Image;
  int State;
  bool operator==(const TreeItem&) const = default;
};

void PrintTo(const TreeItem& item, std::ostream* out) {
  *out << item.Text << " image " << item.Image << " state " << item.State;
}

// The top-level items of a tree view of another process, read through memory of that process.
std::vector<TreeItem> TopLevelItems(DWORD pid, HWND tree) {
  std::vector<TreeItem> items;
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
  if (!process) return items;
  char* remote = static_cast<char*>(VirtualAllocEx(process, nullptr, 4096, MEM_COMMIT, PAGE_READWRITE));
  auto item = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
  while (item && remote) {
    TVITEMA tv{};
    tv.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_IMAGE | TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = TVIS_STATEIMAGEMASK;
    tv.pszText = remote + 256;
    tv.cchTextMax = 1024;
    WriteProcessMemory(process, remote, &tv, sizeof tv, nullptr);
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(remote));
    char text[1025] = {};
    ReadProcessMemory(process, remote, &tv, sizeof tv, nullptr);
    ReadProcessMemory(process, remote + 256, text, 1024, nullptr);
    items.push_back({text, tv.iImage, static_cast<int>((tv.state & TVIS_STATEIMAGEMASK) >> 12)});
    item = reinterpret_cast<HTREEITEM>(
        SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
  }
  if (remote) VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
  return items;
}

TEST(PreparationTest, DemoPackageShowsItsOptionalComponentsInTheTree) {
  TempFolder folder;
  std::string package =
      BuildPackage(vpack::LoadManifest(SourcePath("examples/demo/demo.toml")), folder.File("demo.pkg"));
  SetupProcess setup(folder, "\"" + package + "\"");
  HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
  ASSERT_NE(window, nullptr);
  // The preparation runs before the message loop: once the main window answers, it is done.
  SendMessageA(window, WM_NULL, 0, 0);
  HWND tree = GetDlgItem(window, control_id::kTreeComponents);
  ASSERT_NE(tree, nullptr);
  // Program is not optional, so only the other two show: Documents ticked, Samples not.
  EXPECT_EQ(TopLevelItems(setup.Id(), tree), (std::vector<TreeItem>{{"Documents", 0, 2}, {"Samples", 0, 1}}));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, control_id::kBtnComponents)));
  PostMessageA(window, WM_CLOSE, 0, 0);
  EXPECT_EQ(setup.WaitForExit(), 0u);
}

TEST(PreparationTest, LibraryVetoEndsTheProgramQuietlyAndRemovesItsFiles) {
  TempFolder folder;
  // Names of this run only, so that the temporary folder cannot hold them already.
  const std::string stem = "veto" + std::to_string(GetCurrentProcessId());
  std::ofstream(folder.File(stem + ".txt")) << "the readme\r\n";
  std::ofstream(folder.File("UnPentaro.exe")) << "MZ uninstaller stand-in";
  ASSERT_TRUE(
      CopyFileA((ProgramFolder() + "sample_support.dll").c_str(), folder.File(stem + ".dll").c_str(), FALSE));
  const std::string text = R"([product]
publisher = "Mirelda"
name = "Veto"
version = "1.0"
release_date = 2024-05-01

[files]
readme = ")" + stem + R"(.txt"
support_library = ")" + stem +
                           R"(.dll"

[folders]
application = "%PROGRAMFILES%\\Veto"

[package]
uninstaller = "UnPentaro.exe"

[[component]]
name = "Program"
[[component.folder]]
path = "%APPFOLDER%"
file = [")" + stem + R"(.txt"]
)";
  std::string package = BuildPackage(vpack::ParseManifest(text, folder.File("veto.toml"), folder.Path()),
                                     folder.File("veto.pkg"));
  SetEnvironmentVariableA("VANTRELL_SAMPLE_VETO", "1");
  SetEnvironmentVariableA("VANTRELL_SAMPLE_RECORD", folder.File("calls.txt").c_str());
  SetupProcess setup(folder, "\"" + package + "\"");
  DWORD code = setup.WaitForExit();
  SetEnvironmentVariableA("VANTRELL_SAMPLE_VETO", nullptr);
  SetEnvironmentVariableA("VANTRELL_SAMPLE_RECORD", nullptr);
  EXPECT_EQ(code, 0u) << "a veto is no error";
  std::ifstream record(folder.File("calls.txt"));
  std::string first, second;
  std::getline(record, first);
  EXPECT_EQ(first.rfind("AllowInstallation window=", 0), 0u) << first;
  EXPECT_FALSE(std::getline(record, second)) << "no routine after the veto: " << second;
  // The temporary copies of the readme and the library are gone, and so is the program's file.
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  for (const char* extension : {".txt", ".dll"}) {
    std::string copy = std::string(temp) + stem + extension;
    EXPECT_EQ(GetFileAttributesA(copy.c_str()), INVALID_FILE_ATTRIBUTES) << copy;
  }
  EXPECT_TRUE(RemovedOrScheduled(setup.ExePath()));
}

// A package whose script contradicts itself (written with the core encoders, since vpack refuses
// to build one): the error box names it, and the program ends with exit code 1.
TEST(PreparationTest, DamagedScriptIsReportedAndEndsTheProgram) {
  TempFolder folder;
  const HeaderBlocksImage image = HandMadeHeader(HandMadeFields("Damaged", "%PROGRAMFILES%\\Damaged"));
  SetupScript script;
  script.Components.resize(2);
  script.Components[0].Name = "Program";
  script.Components[1].Name = "Extras";
  script.Components[1].Optional = true;
  script.Components[1].Dependencies = {0, 5};
  script.DataFiles.DataFileNames = {"UnPentaro.exe"};
  script.DataFiles.DataFilePositions = {0};
  script.DataFiles.DataFileDates = script.DataFiles.DataFileSizes = script.DataFiles.DataFileCrcs = {0};
  script.DataFiles.DataFileVersions.resize(1);
  EncodedScript e = EncodeSetupScript(script, [](const std::string& text) { return EncodeBlock(text); });
  {
    std::ofstream out(folder.File("damaged.pkg"), std::ios::binary);
    out << EncodePackageHead(0) << EncodeHeaderBlocks(image) << e.BeforeArrays << e.Arrays << e.AfterArrays;
  }
  SetupProcess setup(folder, "\"" + folder.File("damaged.pkg") + "\"");
  HWND box = setup.WaitForWindow("#32770");
  ASSERT_NE(box, nullptr);
  const std::string text = MessageBoxText(box);
  EXPECT_NE(text.find("EPackageDamaged"), std::string::npos) << text;
  const char* fault = "The setup package is damaged: component 1 depends on component 5, but the package has 2.";
  EXPECT_NE(text.find(fault), std::string::npos) << text;
  PressButton(box, IDOK);
  EXPECT_EQ(setup.WaitForExit(), 1u);
}

}  // namespace
}  // namespace vantrell::e2e
