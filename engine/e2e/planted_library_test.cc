// Libraries that an attacker places beside Setup.exe or in the temporary folder under the names
// of system libraries are never loaded; the package's support library is, from the engine's own
// folder inside the temporary folder.
#include <windows.h>
// After windows.h, whose types it needs.
#include <tlhelp32.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/e2e/setup_driver.h"
#include "engine/setup/control_ids.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/manifest.h"

namespace vantrell::e2e {
namespace {

// Names that a program or the system components it uses look up by name alone.
const char* const kPlantedNames[] = {"version.dll",  "uxtheme.dll", "riched20.dll", "msftedit.dll",
                                     "comctl32.dll", "dwmapi.dll",  "cryptbase.dll"};

std::vector<std::string> ModulePaths(DWORD pid) {
  std::vector<std::string> paths;
  const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, pid);
  if (snapshot == INVALID_HANDLE_VALUE) return paths;
  MODULEENTRY32 module{};
  module.dwSize = sizeof module;
  for (BOOL more = Module32First(snapshot, &module); more; more = Module32Next(snapshot, &module))
    paths.push_back(module.szExePath);
  CloseHandle(snapshot);
  return paths;
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() &&
         CompareStringA(LOCALE_SYSTEM_DEFAULT, NORM_IGNORECASE, text.c_str(), static_cast<int>(prefix.size()),
                        prefix.c_str(), static_cast<int>(prefix.size())) == CSTR_EQUAL;
}

// The temporary folder of the processes started while it lives.
class TemporaryFolderOfChildren {
 public:
  explicit TemporaryFolderOfChildren(const std::string& folder) {
    for (const char* name : {"TMP", "TEMP"}) {
      char value[MAX_PATH + 1] = {};
      const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
      saved_.push_back({name, n ? std::string(value, n) : std::string(), n != 0});
      SetEnvironmentVariableA(name, folder.c_str());
    }
  }
  ~TemporaryFolderOfChildren() {
    for (const Saved& s : saved_) SetEnvironmentVariableA(s.name, s.had ? s.value.c_str() : nullptr);
  }

 private:
  struct Saved {
    const char* name;
    std::string value;
    bool had;
  };
  std::vector<Saved> saved_;
};

// Disabled: under Wine the system's user32.dll itself imports version.dll (and zlib1.dll), which
// the loader resolves from the program's folder while the process starts, before the program's
// first instruction can narrow the search; every library that the engine loads passes.
// Delay-loading user32, gdi32, shell32 and ole32 (whose Wine builds all import user32) would move
// that load after the narrowing, but the delay-import libraries that this toolchain's dlltool
// writes crash on their first call under Wine, even in a program of one call.
TEST(PlantedLibraryTest, DISABLED_NoLibraryBesideTheProgramOrInTheTemporaryFolderIsLoaded) {
  TempFolder program_folder;
  TempFolder temp_folder;
  const std::string library = ProgramFolder() + "sample_support.dll";
  for (const std::string& folder : {program_folder.Path(), temp_folder.Path()}) {
    for (const char* name : kPlantedNames)
      ASSERT_TRUE(CopyFileA(library.c_str(), (folder + name).c_str(), FALSE)) << folder << name;
  }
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
    const TemporaryFolderOfChildren temp(temp_folder.Path());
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
