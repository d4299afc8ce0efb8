// Round trips manifest -> package -> reader, section by section, and the layout rules.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <unistd.h>
#include <functional>
#include <optional>

#include <zlib.h>

#include "core/package/streams.h"
#include "core/script/registry_script.h"
#include "core/script/script_source.h"
#include "core/util/exceptions.h"
#include "tools/vpack/compressor.h"
#include "tools/vpack/entry_reader.h"
#include "tools/vpack/file_info.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/test_support.h"

namespace fs = std::filesystem;

namespace vantrell::vpack {
namespace {

using testing::BasicManifest;
using testing::MakeBasicFiles;
using testing::SampleBytes;
using testing::Workspace;

// Every feature once: header files, background, three components with a dependency, nested
// folders, all item kinds, registry, file types and finishing options.
std::string FullManifest() {
  return R"([product]
publisher = "Mirelda"
publisher_url = "https://mirelda.example"
name = "Demo Suite"
url = "https://demo.example"
version = "2.1"
release_date = 2000-01-01
info = "Caf\u00e9 edition"

[files]
icon = "art/demo.ico"
readme = "docs/readme.txt"
license = { source = "docs/license.rtf", name = "LICENSE.RTF" }

[folders]
application = "%PROGRAMFILES%\\Demo"
common = "%COMMONFILES%\\Demo"
program_menu = "%PROGRAMSMENU%\\Demo"

[background]
picture = "art/back.bmp"
picture_transparent = true
top_text = "Demo Suite"
bottom_text = "by Mirelda"
top_color = "#FF0000"
bottom_color = "#0000FF"
bottom_shadow = false
top_font = { name = "Arial", size = 30, color = "#FFFFFF", bold = true }

[[component]]
name = "Program"
description = "The program itself"
[[component.folder]]
path = "%APPFOLDER%"
file = [{ source = "bin/demo.exe", id = "main" }, "docs/readme.txt"]
[[component.folder]]
path = "%APPFOLDER%/bin/tools"
file = [{ source = "bin/tool.dll", replace = "older", self_register = true, version = "1.2.3.4" }]
[[component.folder]]
path = "%APPMENU%"
shortcut = [{ target = "main", name = "Demo", description = "Starts the demo", arguments = "/x", icon = 3 },
            { target = "%APPFOLDER%\\readme.txt" }]
url = [{ url = "https://demo.example", name = "Demo on the web" }]

[[component]]
name = "Samples"
optional = true
selected = false
depends = ["Extras"]
[[component.folder]]
path = "%APPCOMMONFOLDER%"
file = [{ source = "samples/a.txt", replace = "never" }]

[[component]]
name = "Extras"
optional = true
[[component.folder]]
path = "%APPFOLDER%\\extras"
file = ["samples/a.txt", { source = "samples/a.txt", name = "b.txt" }]

[[registry]]
root = "HKEY_LOCAL_MACHINE"
key = "Software\\Mirelda\\Demo"
value = [{ name = "Path", string = "%APPFOLDER%" }, { name = "", dword = 4294967295 }]
[[registry]]
root = "hkcu"
key = "Software/Mirelda/Demo/Settings"
value = [{ name = "Legacy", record = true }]
[[registry]]
root = "HKLM"
key = "software\\mirelda\\demo\\More"

[[file_type]]
extension = ".dmo"
description = "Demo document"
icon = "main"
icon_index = 1
action = [{ verb = "Open", program = "main" }, { verb = "print", program = "main", parameters = "/p \"%1\"" }]

[finish]
restart = true
open_program_menu = true
show_completion_page = true
uninstaller_shortcut = true
run = { program = "main", parameters = "--welcome" }
log_program = { program = "tool.dll", parameters = "/log" }

[package]
uninstaller = "UnPentaro.exe"
file_time = 2024-05-01T12:30:10
)";
}

void MakeFullFiles(const Workspace& w) {
  w.Write("art/demo.ico", SampleBytes(766, 1, false));
  w.Write("art/back.bmp", SampleBytes(3000, 2, false));
  w.Write("docs/readme.txt", "Read me\r\n");
  w.Write("docs/license.rtf", "{\\rtf1 Licence}");
  w.Write("bin/demo.exe", SampleBytes(300000, 3, true));
  w.Write("bin/tool.dll", SampleBytes(5000, 4, false));
  w.Write("samples/a.txt", "sample");
  w.Write("UnPentaro.exe", "MZ uninstaller");
}

TEST(Build, EverySectionRoundTrips) {
  Workspace w;
  MakeFullFiles(w);
  BuildResult built = w.Build(FullManifest());
  auto p = OpenPackage(w.Path("package.pkg"));

  EXPECT_EQ(p->Messages.size(), 75);
  const HeaderFields& f = p->Fields;
  EXPECT_EQ(f.ProductName, "Demo Suite");
  EXPECT_EQ(f.InfoLine, "Caf\xE9 edition");  // converted to the ANSI code page
  EXPECT_EQ(f.ReleaseDate, 36526);
  EXPECT_EQ(f.IconFile, "demo.ico");
  EXPECT_EQ(f.LicenseFile, "LICENSE.RTF");
  EXPECT_EQ(f.LibraryFile, "");
  EXPECT_EQ(f.AppCommonFolder, "%COMMONFILES%\\Demo");
  EXPECT_EQ(f.BackgroundFile, "back.bmp");
  EXPECT_EQ(f.BottomText, "by Mirelda");
  ASSERT_TRUE(p->Background);
  EXPECT_EQ(p->Background->BackgroundTopColor, 0x000000FFu);
  EXPECT_EQ(p->Background->BackgroundBottomColor, 0x00FF0000u);
  EXPECT_TRUE(p->Background->ImageTransparent);
  EXPECT_FALSE(p->Background->BottomShadowVisible);
  EXPECT_EQ(p->Background->TopFont.Name, "Arial");
  EXPECT_EQ(p->Background->TopFont.Style, kFontBold);

  // Data files: icon, readme, licence, background picture; then the others; the uninstaller last.
  const TDataFiles& d = p->Script.DataFiles;
  ASSERT_EQ(p->HeaderFiles.size(), 4u);
  std::vector<std::string> names;
  for (size_t i = 0; i < d.Count(); ++i) names.push_back(DataFileNameOf(*p, i));
  EXPECT_EQ(names, (std::vector<std::string>{"demo.ico", "readme.txt", "LICENSE.RTF", "back.bmp", "demo.exe",
                                             "tool.dll", "a.txt", "b.txt", "UnPentaro.exe"}));
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(d.DataFilePositions[i], kNoEntry);
  for (size_t i = 4; i < d.Count(); ++i) EXPECT_GT(d.DataFilePositions[i], 0);
  EXPECT_EQ(d.DataFileSizes[4], 300000u);
  EXPECT_EQ(d.DataFileVersions[5].MS, 0x00010002u);
  EXPECT_EQ(d.DataFileVersions[5].LS, 0x00030004u);
  EXPECT_FALSE(d.DataFileVersions[4].HasVersion());
  EXPECT_EQ(d.DataFileDates[4], (44u << 9 | 5u << 5 | 1u) << 16 | (12u << 11 | 30u << 5 | 5u));
  std::string licence;
  ReadHeaderFile(*p, 2, false, [&](const char* data, size_t n) { licence.append(data, n); });
  EXPECT_EQ(licence, "{\\rtf1 Licence}");

  // Components, dependencies and folder trees.
  const auto& c = p->Script.Components;
  ASSERT_EQ(c.size(), 3u);
  EXPECT_FALSE(c[0].Optional);
  EXPECT_TRUE(c[0].Selected);
  EXPECT_EQ(c[0].Description, "The program itself");
  EXPECT_TRUE(c[1].Optional);
  EXPECT_FALSE(c[1].Selected);
  EXPECT_EQ(c[1].Dependencies, (std::vector<uint8_t>{2}));
  const TComponentFolder& root = *c[0].RootFolder;
  ASSERT_EQ(root.Children.size(), 2u);  // %APPFOLDER% (with bin\tools below it) and %APPMENU%
  const TComponentFolder& app = *root.Children[0].Folder;
  EXPECT_EQ(app.FolderName, "%APPFOLDER%");
  std::vector<FolderItem> files = ParseFolderContents(app.Contents);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].DataFile, 4);
  EXPECT_EQ(files[1].DataFile, 1);  // the readme is also installed: its header index
  ASSERT_EQ(app.Children.size(), 1u);
  EXPECT_EQ(app.Children[0].Folder->FolderName, "bin");
  const TComponentFolder& tools = *app.Children[0].Folder->Children[0].Folder;
  EXPECT_EQ(tools.FolderName, "tools");
  std::vector<FolderItem> tool = ParseFolderContents(tools.Contents);
  ASSERT_EQ(tool.size(), 1u);
  EXPECT_EQ(tool[0].KindByte, 0x85);  // older, self-register
  std::vector<FolderItem> menu = ParseFolderContents(root.Children[1].Folder->Contents);
  ASSERT_EQ(menu.size(), 3u);
  EXPECT_EQ(menu[0].Kind, FolderItemKind::Shortcut);
  EXPECT_EQ(menu[0].KindByte, 0x43);
  EXPECT_EQ(menu[0].DataFile, 4);
  EXPECT_EQ(menu[0].Arguments, "/x");
  EXPECT_EQ(menu[1].DataFile, 1);
  EXPECT_EQ(menu[1].Name, "");
  EXPECT_EQ(menu[2].Kind, FolderItemKind::Url);
  EXPECT_EQ(menu[2].Name, "Demo on the web");
  std::vector<FolderItem> extras =
      ParseFolderContents(c[2].RootFolder->Children[0].Folder->Children[0].Folder->Contents);
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(extras[0].DataFile, 6);
  EXPECT_EQ(extras[1].DataFile, 7);  // same source, other name: another data file
  EXPECT_EQ(ParseFolderContents(c[1].RootFolder->Children[0].Folder->Contents)[0].KindByte, 0x82);

  // Registry: both roots, keys merged whatever their letter case.
  std::vector<RegistryAction> r = RegistryActions(ParseRegistryScript(p->Script.RegistryScript));
  std::vector<std::string> lines;
  for (const RegistryAction& a : r)
    lines.push_back(std::to_string(a.Kind) + " " + a.KeyPath + "|" + a.ValueName + "|" + a.Text + "|" +
                    std::to_string(a.Number));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0 HKEY_LOCAL_MACHINE\\Software|||0",
                       "0 HKEY_LOCAL_MACHINE\\Software\\Mirelda|||0",
                       "0 HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Demo|||0",
                       "1 HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Demo|Path|%APPFOLDER%|0",
                       "2 HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Demo|||4294967295",
                       "0 HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Demo\\More|||0",
                       "0 HKEY_CURRENT_USER\\Software|||0",
                       "0 HKEY_CURRENT_USER\\Software\\Mirelda|||0",
                       "0 HKEY_CURRENT_USER\\Software\\Mirelda\\Demo|||0",
                       "0 HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings|||0",
                       "3 HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings|Legacy||0",
                   }));

  ASSERT_EQ(p->Script.FileTypes.size(), 1u);
  const TFileType& t = p->Script.FileTypes[0];
  EXPECT_EQ(FileTypeDisplayText(t), ".dmo -> Demo document (open, print)");
  EXPECT_EQ(t.IconFile, 4);
  EXPECT_EQ(t.IconIndex, 1);
  EXPECT_EQ(t.Actions[0].second.Parameters, "\"%1\"");
  EXPECT_EQ(t.Actions[1].second.Parameters, "/p \"%1\"");

  const TFinishOptions& o = p->Script.Finish;
  EXPECT_EQ(o.InstallFlags, kFlagRestart | kFlagOpenProgramMenu | kFlagRunAfterInstall | kFlagShowCompletionPage);
  EXPECT_EQ(o.RunAfterInstall, 4);
  EXPECT_EQ(o.RunAfterParameters, "--welcome");
  EXPECT_EQ(o.LogProgramIndex, 5);
  EXPECT_EQ(o.LogProgramParameters, "/log");
  EXPECT_EQ(o.UninstallShortcut, 1);
  EXPECT_TRUE(FindScriptFaults(p->Script).empty());

  // Entries deliver the source bytes.
  EntryCheck e = ReadEntry(p->Reader, static_cast<uint32_t>(d.DataFilePositions[4]), d.DataFileSizes[4], true, nullptr);
  EXPECT_EQ(e.Size, 300000u);
  EXPECT_EQ(e.Crc, d.DataFileCrcs[4]);
  EXPECT_EQ(built.DataFiles.size(), 9u);
}

// The engine's own order of reads, on the core reader alone: open, header blocks, fields, header
// files one block each, the script in package order, then each entry at its position.
TEST(Build, EngineReadsThePackageInItsOrder) {
  Workspace w;
  MakeFullFiles(w);
  w.Build(FullManifest(), {.VolumeSize = 65536});
  StdioVolumeHost host;
  Package package(host);
  package.Open(w.Path("package.pkg"));
  EXPECT_EQ(package.DataOffset(), 148u);
  EXPECT_EQ(package.VolumeSize(), 65536);
  HeaderBlocks blocks = package.ReadHeaderBlocks();
  ASSERT_EQ(blocks.background_enabled, 1);
  HeaderFields fields = ParseHeaderScript(blocks.header_script, true);
  std::vector<std::string> extracted;
  for (const std::string& name : HeaderFileNames(fields, true)) {
    package.ReadBlock();
    extracted.push_back("C:\\Temp\\" + name);
  }
  PackageScriptSource source(package);
  SetupScript script = ReadSetupScript(source, extracted.size(), [](const std::string& name) {
    return FolderExpansion{"C:\\" + name.substr(1, name.find('%', 1) - 1), name == "%APPCOMMONFOLDER%"};
  });
  EXPECT_TRUE(script.Components[1].RootFolder->Children[0].Folder->Shared);
  EXPECT_EQ(script.Components[0].RootFolder->Children[0].Entry, "C:\\APPFOLDER");
  EXPECT_EQ(DataFileName(script.DataFiles, extracted, 2), "LICENSE.RTF");
  const std::pair<size_t, std::string> sources[] = {
      {4, "bin/demo.exe"}, {5, "bin/tool.dll"}, {6, "samples/a.txt"}, {8, "UnPentaro.exe"}};
  for (const auto& [index, source_name] : sources) {
    package.SeekPackage(static_cast<uint32_t>(script.DataFiles.DataFilePositions[index]));
    TSetupDataFileStream entry(package);
    entry.ReadEntryLength();
    TDecompressionStream inflater(entry);
    std::string bytes, piece(65536, '\0');
    for (int32_t n; (n = inflater.Read(piece.data(), 65536)) > 0;) bytes.append(piece.data(), n);
    EXPECT_EQ(bytes, w.Read(source_name)) << source_name;
  }
}

TEST(Build, OutputIsTheSameWithAnyNumberOfThreads) {
  Workspace w;
  MakeFullFiles(w);
  // Pieces of several files and of one file bigger than a piece.
  w.Write("bin/demo.exe", SampleBytes(3 * kPieceSize + 12345, 9, true));
  std::string first;
  for (int threads : {1, 2, 7}) {
    w.Build(FullManifest(), {.Threads = threads});
    std::string bytes = w.Read("package.pkg");
    if (first.empty()) first = bytes;
    else EXPECT_TRUE(bytes == first) << threads << " threads";
  }
}

// Data files are measured on several threads: each must keep its own size, date and CRC-32,
// with more files than the threads take at once.
TEST(Build, EachDataFileKeepsItsOwnSizeAndDate) {
  Workspace w;
  MakeBasicFiles(w);
  const auto now = fs::file_time_type::clock::now();
  for (int k = 0; k < 300; ++k) {
    std::string name = "many/f" + std::to_string(1000 + k) + ".bin";
    w.Write(name, SampleBytes(10 + 37 * static_cast<size_t>(k), static_cast<unsigned>(k), k % 2 == 0));
    fs::last_write_time(w.Path(name), now - std::chrono::hours(k * 7));
  }
  const std::string manifest = BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\many\"\ntree = \"many\"\n");
  for (int threads : {1, 7}) {
    BuildResult r = w.Build(manifest, {.Threads = threads});
    auto p = OpenPackage(w.Path("package.pkg"));
    const TDataFiles& d = p->Script.DataFiles;
    int checked = 0;
    for (size_t i = 0; i < r.DataFiles.size(); ++i) {
      const std::string source = w.Path("many/" + r.DataFiles[i].Name);
      if (!fs::exists(source)) continue;
      const std::string bytes = w.Read("many/" + r.DataFiles[i].Name);
      EXPECT_EQ(d.DataFileSizes[i], bytes.size()) << source << ", " << threads << " threads";
      EXPECT_EQ(d.DataFileDates[i], FileDosDateTime(source)) << source << ", " << threads << " threads";
      EXPECT_EQ(d.DataFileCrcs[i], crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())))
          << source << ", " << threads << " threads";
      ++checked;
    }
    EXPECT_EQ(checked, 300) << threads << " threads";
  }
}

TEST(Build, EveryLevelInflatesWithZlib) {
  Workspace w;
  MakeFullFiles(w);
  w.Write("bin/demo.exe", SampleBytes(kPieceSize + 7, 5, true));
  std::vector<int> levels = {1, 6, 9};
  if (HighLevelsAvailable()) levels.insert(levels.end(), {10, 12});
  for (int level : levels) {
    w.Build(FullManifest(), {.Level = level, .Threads = 3});
    auto p = OpenPackage(w.Path("package.pkg"));
    const TDataFiles& d = p->Script.DataFiles;
    for (size_t i = 4; i < d.Count(); ++i) {
      EntryCheck e = ReadEntry(p->Reader, static_cast<uint32_t>(d.DataFilePositions[i]), d.DataFileSizes[i], true, nullptr);
      EXPECT_EQ(e.Size, d.DataFileSizes[i]) << "level " << level << " file " << i;
      EXPECT_EQ(e.Crc, d.DataFileCrcs[i]) << "level " << level << " file " << i;
    }
  }
}

TEST(Build, IncompressibleDataStaysCloseToItsSize) {
  std::string noise = SampleBytes(200000, 8, false);
  EXPECT_LE(CompressBytes(noise, 9).size(), noise.size() + 5 * 4 + 6);
  EXPECT_EQ(CompressBytes("", 9).size(), 8u);
}

TEST(Build, VolumesSplitEntriesButNeverTheirLengths) {
  Workspace w;
  MakeBasicFiles(w);
  w.Write("big.bin", SampleBytes(100000, 7, false));
  std::string manifest = BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\data\"\nfile = [\"big.bin\"]\n");
  for (int32_t volume_size : {4096, 4099, 5000}) {
    BuildResult r = w.Build(manifest, {.VolumeSize = volume_size});
    ASSERT_GT(r.Volumes.size(), 10u);
    for (size_t k = 0; k + 1 < r.Volumes.size(); ++k)
      EXPECT_EQ(std::filesystem::file_size(r.Volumes[k]), static_cast<uintmax_t>(volume_size));
    EXPECT_EQ(r.Volumes[1], w.Path("package.002"));
    for (const BuiltDataFile& f : r.DataFiles) {
      if (f.Position < 0) continue;
      uint32_t offset = static_cast<uint32_t>(f.Position) % static_cast<uint32_t>(volume_size);
      EXPECT_LE(offset + 4, static_cast<uint32_t>(volume_size)) << f.Name;
    }
    auto p = OpenPackage(w.Path("package.pkg"));
    const TDataFiles& d = p->Script.DataFiles;
    EntryCheck e = ReadEntry(p->Reader, static_cast<uint32_t>(d.DataFilePositions[1]), d.DataFileSizes[1], true, nullptr);
    EXPECT_EQ(e.Crc, d.DataFileCrcs[1]);
    EXPECT_EQ(e.Size, 100000u);
  }
}

TEST(Build, LogProgramNeverGetsIndexZero) {
  Workspace w;
  MakeBasicFiles(w);
  w.Write("tool.exe", "tool");
  w.Write("other.txt", "other");
  std::string manifest = R"([product]
name = "Demo"
release_date = 2024-05-01
[folders]
application = "%PROGRAMFILES%\\Demo"
[package]
uninstaller = "UnPentaro.exe"
[[component]]
name = "Program"
[[component.folder]]
path = "%APPFOLDER%"
file = ["tool.exe", "other.txt"]
[finish]
log_program = "tool.exe"
)";
  w.Build(manifest);
  auto p = OpenPackage(w.Path("package.pkg"));
  EXPECT_EQ(p->Script.Finish.LogProgramIndex, 1);
  EXPECT_EQ(DataFileNameOf(*p, 1), "tool.exe");
  EXPECT_EQ(ParseFolderContents(p->Script.Components[0].RootFolder->Children[0].Folder->Contents)[0].DataFile, 1);
}

TEST(Build, TreeAddsAFolderWithItsSubfolders) {
  Workspace w;
  MakeBasicFiles(w);
  w.Write("site/index.html", "<html>");
  w.Write("site/img/a.png", "png");
  w.Write("site/img/b.png", "png2");
  w.Build(BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\web\"\ntree = \"site\"\n"));
  auto p = OpenPackage(w.Path("package.pkg"));
  std::vector<std::string> names = p->Script.DataFiles.DataFileNames;
  EXPECT_EQ(names, (std::vector<std::string>{"app.txt", "index.html", "a.png", "b.png", "UnPentaro.exe"}));
  const TComponentFolder& web = *p->Script.Components[0].RootFolder->Children[0].Folder->Children[0].Folder;
  EXPECT_EQ(web.FolderName, "web");
  EXPECT_EQ(web.Children[0].Folder->FolderName, "img");
}


TEST(Build, TreeProblemsAreNamedNotPassedOver) {
  struct Case {
    const char* name;
    std::function<void(const Workspace&)> prepare;
    std::string expected;  // "": builds
  } cases[] = {
      {"link to a file in the tree is followed",
       [](const Workspace& w) { fs::create_symlink(w.Path("site/index.html"), w.Path("site/copy.html")); }, ""},
      {"link out of the tree",
       [](const Workspace& w) {
         w.Write("secret/key", "private");
         fs::create_symlink(w.Path("secret/key"), w.Path("site/key"));
       },
       "leads out of the tree"},
      {"link to a folder", [](const Workspace& w) { fs::create_directory_symlink(w.Path("site/img"), w.Path("site/pics")); },
       "leads to a folder; links to folders are not followed"},
      {"dangling link", [](const Workspace& w) { fs::create_symlink(w.Path("site/gone"), w.Path("site/broken")); },
       "leads to nothing that can be read"},
      {"unreadable folder",
       [](const Workspace& w) { fs::permissions(w.Path("site/img"), fs::perms::none); },
       "the folder '" },
  };
  for (const Case& c : cases) {
    if (c.name == std::string("unreadable folder") && ::geteuid() == 0) continue;  // root reads everything
    Workspace w;
    MakeBasicFiles(w);
    w.Write("site/index.html", "<html>");
    w.Write("site/img/a.png", "png");
    c.prepare(w);
    std::string manifest = BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\web\"\ntree = \"site\"\n");
    try {
      BuildResult r = w.Build(manifest);
      EXPECT_TRUE(c.expected.empty()) << c.name << ": built";
      if (c.expected.empty()) EXPECT_EQ(r.DataFiles.size(), 5u) << c.name;
    } catch (const ManifestError& e) {
      EXPECT_FALSE(c.expected.empty()) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("tree 'site'"), std::string::npos) << c.name << ": " << e.what();
    }
    std::error_code ec;
    fs::permissions(w.Path("site/img"), fs::perms::owner_all, ec);
  }
}

TEST(Build, AnOutputThatIsAnInputOrNamedLikeAVolumeIsRefused) {
  struct Case {
    const char* name;
    std::string output;       // below the workspace
    std::optional<int32_t> volume_size;
    std::function<void(const Workspace&)> prepare;
    std::string expected;
    std::string kept;         // an input that must keep its bytes
  } cases[] = {
      {"a data file", "app.txt", std::nullopt, nullptr, "which the package is built from", "app.txt"},
      {"the manifest", "manifest.toml", std::nullopt, nullptr, "which the package is built from", "manifest.toml"},
      {"a header file", "readme.txt", std::nullopt, nullptr, "which the package is built from", "readme.txt"},
      {"a data file by another name", "link.pkg", std::nullopt,
       [](const Workspace& w) { fs::create_hard_link(w.Path("app.txt"), w.Path("link.pkg")); },
       "which the package is built from", "app.txt"},
      {"a data file as a later volume", "pack.pkg", 4096,
       [](const Workspace& w) { w.Write("pack.002", SampleBytes(6000, 9, false)); },
       "pack.002 is", "pack.002"},
      {"volume 1 named like volume 2", "out.002", 1024, nullptr, "is named like a later volume (.002)", ""},
  };
  for (const Case& c : cases) {
    Workspace w;
    MakeBasicFiles(w);
    w.Write("readme.txt", "read me");
    if (c.prepare) c.prepare(w);
    std::string manifest = BasicManifest("[files]\nreadme = \"readme.txt\"\n");
    if (c.name == std::string("a data file as a later volume"))
      manifest += "[[component.folder]]\npath = \"%APPFOLDER%\\\\x\"\nfile = [\"pack.002\"]\n";
    w.Write("manifest.toml", manifest);
    std::string before = c.kept.empty() ? "" : w.Read(c.kept);
    BuildOptions options;
    options.Output = w.Path(c.output);
    options.VolumeSize = c.volume_size;
    try {
      BuildPackage(LoadManifest(w.Path("manifest.toml")), options);
      ADD_FAILURE() << c.name << ": built";
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
    }
    if (!c.kept.empty()) EXPECT_EQ(w.Read(c.kept), before) << c.name;
    for (const fs::directory_entry& e : fs::directory_iterator(w.Path("")))
      EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << c.name << ": " << e.path();
  }
}

TEST(Build, VolumesAppearOnlyWhenComplete) {
  Workspace w;
  MakeBasicFiles(w);
  w.Write("data.bin", SampleBytes(300000, 4, false));
  std::string manifest = BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\d\"\nfile = [\"data.bin\"]\n");
  // While the first build runs, no file of the package's names exists yet.
  bool seen_early = false;
  BuildOptions first;
  first.VolumeSize = 65536;
  first.Progress = [&](uint64_t, uint64_t) {
    seen_early |= fs::exists(w.Path("package.pkg")) || fs::exists(w.Path("package.002"));
  };
  BuildResult built = w.Build(manifest, first);
  EXPECT_FALSE(seen_early);
  ASSERT_GT(built.Volumes.size(), 2u);
  std::vector<std::string> good;
  for (const std::string& v : built.Volumes) good.push_back(w.Read(fs::path(v).filename().string()));

  // A rebuild that fails late (the entries pass the size limit) leaves the good package alone.
  w.Write("data.bin", SampleBytes(300000, 5, false));
  BuildOptions failing = first;
  failing.MaxPackageSize = 200000;
  EXPECT_THROW(w.Build(manifest, failing), EInOutError);
  for (size_t i = 0; i < built.Volumes.size(); ++i)
    EXPECT_EQ(w.Read(fs::path(built.Volumes[i]).filename().string()), good[i]) << built.Volumes[i];
  for (const fs::directory_entry& e : fs::directory_iterator(w.Path("")))
    EXPECT_EQ(e.path().string().find(".tmp"), std::string::npos) << e.path();
}

}  // namespace
}  // namespace vantrell::vpack
