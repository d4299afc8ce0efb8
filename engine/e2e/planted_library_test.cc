// Libraries that an attacker places beside Setup.exe or in the temporary folder under the names
// of system libraries are never loaded; the package's support library is, from the engine's own
// folder inside the temporary folder.
#include <windows.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/e2e/planted_libraries.h"
#include "engine/e2e/setup_driver.h"
#include "engine/wizard/control_ids.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/manifest.h"

namespace vantrell::e2e {
namespace {

TEST(PlantedLibraryTest, NoLibraryBesideTheProgramOrInTheTemporaryFolderIsLoaded) {
  TempFolder program_folder;
  TempFolder temp_folder;
  const std::string library = ProgramFolder() + "sample_support.dll";
  for (const std::string& folder : {program_folder.Path(), temp_folder.Path()}) PlantLibraries(folder);
  ASSERT_TRUE(CopyFileA(library.c_str(), program_folder.File("support.dll").c_str(), FALSE));
  std::ofstream(program_folder.File("licence.txt")) << "{\\rtf1\\ansi Terms\\par}";
  std::ofstream(program_folder.File("UnPentaro.exe")) << "MZ uninstaller stand-in";
  const std::string manifest = R"([product]
publisher = "Mirelda"
name = "Planted"
version = "1.0"
release_date = 2024-05-01

[files]
license = "licence.txt"
support_library = "support.dll"

[folders]
application = "%PROGRAMFILES%\\Planted"

[package]
uninstaller = "UnPentaro.exe"

[[component]]
name = "Program"
[[component.folder]]
path = "%APPFOLDER%"
file = ["licence.txt"]
)";
  vpack::BuildOptions options;
  options.Output = program_folder.File("planted.pkg");
  options.Threads = 1;
  vpack::BuildPackage(vpack::ParseManifest(manifest, program_folder.File("planted.toml"), program_folder.Path()),
                      options);

  std::vector<std::string> modules;
  {
    const testing::TemporaryFolderVariables temp(temp_folder.Path());
    SetupProcess setup(program_folder, "\"" + options.Output + "\"");
    HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
    ASSERT_NE(window, nullptr);
    // The preparation (which loads the support library) has run once the window answers; the
    // licence page brings up the rich edit control.
    SendMessageA(window, WM_NULL, 0, 0);
    PressButton(window, control_id::kBtnInstall);
    modules = ModulePaths(setup.Id());
    ASSERT_EQ(PrivateTempFolders(temp_folder.Path()).size(), 1u);
    const std::string private_folder = PrivateTempFolders(temp_folder.Path())[0];

    bool support_loaded = false;
    for (const std::string& path : modules) {
      if (lstrcmpiA(path.c_str(), setup.ExePath().c_str()) == 0) continue;
      if (lstrcmpiA(path.c_str(), (private_folder + "support.dll").c_str()) == 0) {
        support_loaded = true;
        continue;
      }
      EXPECT_FALSE(StartsWithNoCase(path, program_folder.Path())) << path << " was loaded";
      EXPECT_FALSE(StartsWithNoCase(path, temp_folder.Path())) << path << " was loaded";
    }
    EXPECT_TRUE(support_loaded) << "the support library runs from " << private_folder;
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(setup.WaitForExit(), 0u);
  }
  EXPECT_GT(modules.size(), 3u) << "the module list was read";
  EXPECT_TRUE(PrivateTempFolders(temp_folder.Path()).empty()) << "the private folder goes at the end";
}

}  // namespace
}  // namespace vantrell::e2e
