// vpack diff against a real update: the demo installed, then a changed demo over it through the
// wizard; every file the diff says is added, removed or kept is so on the machine afterwards, and
// nothing else appears or goes.
#include <windows.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "core/files/file_decision.h"
#include "core/util/ansi_case.h"
#include "engine/e2e/demo_support.h"
#include "engine/e2e/setup_driver.h"
#include "engine/e2e/uninstall_driver.h"
#include "engine/files/win32_test_support.h"
#include "tools/vpack/diff.h"
#include "tools/vpack/package_reader.h"

namespace vantrell::e2e {
namespace {

using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32WriteFile;

void Replace(std::string& text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

std::string Slashed(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

// A path of the diff on this machine: its variable replaced by the folder the engine finds.
std::string OnThisMachine(const std::string& path) {
  const DemoPaths paths;
  const char* version = "Software\\Microsoft\\Windows\\CurrentVersion";
  const char* shell = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  const std::pair<const char*, std::string> folders[] = {
      {"%PROGRAMFILES%", RegistryText(HKEY_LOCAL_MACHINE, version, "ProgramFilesDir")},
      {"%COMMONFILES%", RegistryText(HKEY_LOCAL_MACHINE, version, "CommonFilesDir")},
      {"%PROGRAMSMENU%", RegistryText(HKEY_CURRENT_USER, shell, "Programs")},
      {"%DESKTOP%", paths.Desktop},
      {"%WINDOWS%", paths.Windows},
  };
  for (const auto& [token, folder] : folders)
    if (path.starts_with(token)) return folder + path.substr(std::string(token).size());
  return path;
}

// Every file below `folder`, with its full path in upper case.
void FilesBelow(const std::string& folder, std::set<std::string>& files) {
  std::map<std::string, std::string> listed;
  ListFiles(folder, "", true, listed);
  for (const auto& [path, what] : listed)
    if (what != "<folder>") files.insert(path);
}

// What the demo can leave on the machine: its folders, the desktop's link and the uninstaller.
std::set<std::string> DemoFiles() {
  const DemoPaths paths;
  std::set<std::string> files;
  for (const std::string& folder : {paths.App, paths.Common, paths.Menu}) FilesBelow(folder, files);
  for (const std::string& file : {paths.Desktop + "\\Vantrell Demo.lnk", paths.Uninstaller()})
    if (Win32FileExists(file)) files.insert(AnsiUpperCase(file));
  return files;
}

uint32_t FileCrc(const std::string& path) {
  const std::string bytes = Win32ReadFile(path);
  return CrcUpdate(bytes.data(), bytes.size(), 0);
}

class DiffTest : public ::testing::Test {
 protected:
  void SetUp() override { RemoveDemoInstallation(); }
  void TearDown() override { RemoveDemoInstallation(); }

  // The demo with the changes of vpack's own diff test: the readme dropped from the program
  // folder, a file added, the program rebuilt under its version, the manual changed and always
  // replaced, the documents renamed, the desktop shortcut dropped.
  std::string BuildChanged() {
    std::string toml = Win32ReadFile(SourcePath("examples/demo/demo.toml"));
    Win32WriteFile(folder_.File("news.txt"), "What is new.\r\n");
    Win32WriteFile(folder_.File("manual.txt"), "The manual, second edition.\r\n");
    Win32WriteFile(folder_.File("DemoApp.exe"), Win32ReadFile(SourcePath("examples/demo/files/DemoApp.exe")) + "rebuilt");
    Replace(toml, "  \"files/readme.txt\",\n]", "  \"" + Slashed(folder_.File("news.txt")) + "\",\n]");
    Replace(toml, "source = \"files/DemoApp.exe\"", "source = \"" + Slashed(folder_.File("DemoApp.exe")) + "\"");
    Replace(toml, "name = \"Documents\"", "name = \"Manuals\"");
    Replace(toml, "depends = [\"Documents\"]", "depends = [\"Manuals\"]");
    Replace(toml, "{ source = \"files/docs/manual.txt\", replace = \"never\" }",
            "{ source = \"" + Slashed(folder_.File("manual.txt")) + "\", replace = \"always\" }");
    Replace(toml, "[[component.folder]]\npath = \"%DESKTOP%\"\n", "");
    Replace(toml, "shortcut = [{ target = \"app\", name = \"Vantrell Demo\", arguments = \"/desktop\" }]\n", "");
    vpack::BuildOptions options;
    options.Output = folder_.File("changed.pkg");
    options.Threads = 1;
    vpack::BuildPackage(vpack::ParseManifest(toml, folder_.File("changed.toml"), SourcePath("examples/demo")), options);
    return options.Output;
  }

  static void Install(const std::string& package) {
    DemoRun run(package);
    ASSERT_NE(run.Window(), nullptr);
    ASSERT_NO_FATAL_FAILURE(run.StartInstallation());
    ASSERT_TRUE(run.WaitForEndPage()) << "no end page";
    PostMessageA(run.Window(), WM_CLOSE, 0, 0);
    run.Process().WaitForExit();
  }

  TempFolder folder_;
};

TEST_F(DiffTest, TheUpdateDoesWhatTheDiffSays) {
  const std::string demo = BuildDemo(folder_);
  std::string changed;
  ASSERT_NO_FATAL_FAILURE(changed = BuildChanged());
  auto o = vpack::OpenPackage(demo);
  auto n = vpack::OpenPackage(changed);
  const vpack::PackageDiff diff = vpack::DiffPackages(*o, *n);

  ASSERT_NO_FATAL_FAILURE(Install(demo));
  for (const vpack::FileDiff& f : diff.Files) {
    const std::string path = OnThisMachine(f.Path);
    EXPECT_EQ(Win32FileExists(path), f.Change != vpack::FileChange::Added) << path << " after the first installation";
  }
  const std::set<std::string> before = DemoFiles();
  ASSERT_NO_FATAL_FAILURE(Install(changed));
  const std::set<std::string> after = DemoFiles();

  // Nothing appears or goes that the diff does not name so.
  std::set<std::string> added, removed;
  for (const vpack::FileDiff& f : diff.Files) {
    if (f.Change == vpack::FileChange::Added) added.insert(AnsiUpperCase(OnThisMachine(f.Path)));
    if (f.Change == vpack::FileChange::Removed) removed.insert(AnsiUpperCase(OnThisMachine(f.Path)));
  }
  for (const std::string& file : after)
    EXPECT_TRUE(before.count(file) || added.count(file)) << file << " appeared, the diff does not add it";
  for (const std::string& file : before)
    EXPECT_TRUE(after.count(file) || removed.count(file)) << file << " went, the diff does not remove it";

  size_t checked[6] = {};
  for (const vpack::FileDiff& f : diff.Files) {
    const std::string path = OnThisMachine(f.Path);
    const std::string change = vpack::FileChangeName(f.Change);
    ++checked[static_cast<int>(f.Change)];
    EXPECT_EQ(Win32FileExists(path), f.Change != vpack::FileChange::Removed) << change << " " << path;
    if (f.Change == vpack::FileChange::Added || f.Change == vpack::FileChange::Replaced) {
      EXPECT_EQ(FileCrc(path), f.New->Crc) << change << " " << path;
    } else if (f.Change == vpack::FileChange::Kept || f.Change == vpack::FileChange::Identical) {
      EXPECT_EQ(FileCrc(path), f.Old->Crc) << change << " " << path;
    }
  }
  // Every kind of change the pair has was looked at on the machine.
  for (vpack::FileChange c : {vpack::FileChange::Added, vpack::FileChange::Replaced, vpack::FileChange::Identical,
                              vpack::FileChange::Kept, vpack::FileChange::Removed, vpack::FileChange::Left})
    EXPECT_GT(checked[static_cast<int>(c)], 0u) << vpack::FileChangeName(c);
}

}  // namespace
}  // namespace vantrell::e2e
