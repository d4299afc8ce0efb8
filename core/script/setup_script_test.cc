#include "core/script/setup_script.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/package/memory_volume.h"
#include "core/package/package.h"
#include "core/package/package_writer.h"
#include "core/script/folder_items.h"
#include "core/script/background_settings.h"
#include "core/script/registry_script.h"
#include "core/script/script_source.h"
#include "core/util/exceptions.h"
#include "core/package/stored_block_test_support.h"

namespace vantrell {
namespace {

std::string Block(const std::string& text) { return EncodeBlock(text); }

// A script of two components and three data files (one header file), written section by section.
std::string SampleScript(const TFinishOptions& finish, uint8_t dependency = 0, uint16_t file = 1) {
  TComponentData a, b;
  a.Name = "Program";
  a.Selected = true;
  b.Name = "Tools";
  b.Optional = true;
  b.Dependencies = {dependency};
  std::string out(1, '\x02');
  out += Block(EncodeComponentRecord(a)) + Block(EncodeComponentRecord(b));
  TDataFiles f;
  f.DataFileNames = {"demo.exe", "UnPentaro.exe"};
  f.DataFilePositions = {-1, 500, 900};
  f.DataFileDates = f.DataFileSizes = f.DataFileCrcs = {0, 0, 0};
  f.DataFileVersions.resize(3);
  out += Block(EncodeDataFileNames(f.DataFileNames)) + EncodeDataFileArrays(f);
  for (int i = 0; i < 2; ++i) {
    TComponentFolder root;
    auto top = std::make_unique<TComponentFolder>();
    top->FolderName = "%APPFOLDER%";
    FolderItem item;
    item.Kind = FolderItemKind::File;
    item.DataFile = file;
    top->Contents = EncodeFolderContents({item});
    root.Children.push_back({"", std::move(top)});
    out += EncodeFolderTree(root, Block);
  }
  out += Block(std::string("\x00HKEY_CURRENT_USER\x01Software\xFF\xFF", 29));
  TFileType t;
  t.Extension = ".abc";
  t.Description = "Doc";
  out += Block(EncodeFileTypes({t}));
  out += EncodeFinishOptions(finish, Block);
  return out;
}

TEST(SetupScript, ReadsEverySectionInOrder) {
  TFinishOptions finish;
  finish.InstallFlags = kFlagRunAfterInstall | kFlagShowCompletionPage;
  finish.RunAfterInstall = 1;
  finish.RunAfterParameters = "--first-run";
  finish.LogProgramIndex = 1;
  finish.LogProgramParameters = "/log";
  finish.UninstallShortcut = 1;
  MemoryScriptSource source(SampleScript(finish));
  SetupScript s = ReadSetupScript(source, 1, nullptr);
  EXPECT_TRUE(source.AtEnd());
  ASSERT_EQ(s.Components.size(), 2u);
  ASSERT_TRUE(s.Components[1].RootFolder);
  EXPECT_EQ(s.Components[1].RootFolder->Children[0].Entry, "%APPFOLDER%");
  EXPECT_EQ(s.DataFiles.Count(), 3u);
  EXPECT_EQ(ParseRegistryScript(s.RegistryScript).size(), 1u);
  ASSERT_EQ(s.FileTypes.size(), 1u);
  EXPECT_EQ(s.Finish.RunAfterParameters, "--first-run");
  EXPECT_EQ(s.Finish.LogProgramParameters, "/log");
  EXPECT_EQ(s.Finish.UninstallShortcut, 1);
  EXPECT_TRUE(FindScriptFaults(s).empty());
}

TEST(SetupScript, FinishOptionsWithoutOptionalParts) {
  // Without bit 2 the log program index follows at once; index 0 is followed by the switch.
  std::string bytes = EncodeFinishOptions({}, Block);
  EXPECT_EQ(bytes, std::string("\x00\x00\x00\x00", 4));
  MemoryScriptSource source(bytes);
  TFinishOptions back;
  ReadFinishOptions(source, back);
  ReadLogProgram(source, back);
  EXPECT_TRUE(source.AtEnd());
}

TEST(SetupScript, OptionalBytesOfTheFinishingSections) {
  struct Case {
    const char* name;
    TFinishOptions options;
    std::string bytes;
  } cases[] = {
      {"neither", {kFlagRestart, 0, "", 0, "", 1}, std::string("\x01\x00\x00\x01", 4)},
      {"run program only", {kFlagRunAfterInstall, 0x0203, "", 0, "", 0},
       std::string("\x04\x03\x02", 3) + Block("") + std::string("\x00\x00\x00", 3)},
      {"log program only", {kFlagShowCompletionPage, 0, "", 5, "/u", 0},
       std::string("\x80\x05\x00", 3) + Block("/u") + std::string(1, '\0')},
      {"both", {kFlagRunAfterInstall | kFlagOpenProgramMenu, 1, "-a", 2, "-b", 7},
       std::string("\x06\x01\x00", 3) + Block("-a") + std::string("\x02\x00", 2) + Block("-b") + "\x07"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeFinishOptions(c.options, Block), c.bytes) << c.name;
    MemoryScriptSource source(c.bytes + "tail");
    TFinishOptions back;
    ReadFinishOptions(source, back);
    ReadLogProgram(source, back);
    EXPECT_EQ(source.Position(), c.bytes.size()) << c.name;
    EXPECT_EQ(back.InstallFlags, c.options.InstallFlags) << c.name;
    EXPECT_EQ(back.RunAfterInstall, c.options.RunAfterInstall) << c.name;
    EXPECT_EQ(back.RunAfterParameters, c.options.RunAfterParameters) << c.name;
    EXPECT_EQ(back.LogProgramIndex, c.options.LogProgramIndex) << c.name;
    EXPECT_EQ(back.LogProgramParameters, c.options.LogProgramParameters) << c.name;
    EXPECT_EQ(back.UninstallShortcut, c.options.UninstallShortcut) << c.name;
  }
}

// A script with every kind of content: three components with dependencies, two header files
// among the data files, nested folders holding every kind of item, both registry roots, two file
// types, and both optional finishing parts.
SetupScript FullScript() {
  SetupScript s;
  s.Components.resize(3);
  s.Components[0].Name = "Program";
  s.Components[0].Selected = true;
  s.Components[0].Description = "The program itself";
  s.Components[0].Dependencies = {2};
  s.Components[1].Name = "Examples";
  s.Components[1].Optional = true;
  s.Components[1].Dependencies = {0, 2};
  s.Components[2].Name = "Runtime";
  s.Components[2].Description = "Shared libraries\r\nfor all";
  s.DataFiles.DataFileNames = {"demo.exe", "demo.dll", "UnPentaro.exe"};
  s.DataFiles.DataFilePositions = {-1, -1, 3000, 4000, 5000};
  s.DataFiles.DataFileDates = {0x5A210000, 1, 2, 3, 0x5A21A000};
  s.DataFiles.DataFileVersions = {{}, {}, {0x00030004, 0x00010002}, {}, {7, 8}};
  s.DataFiles.DataFileSizes = {10, 20, 30, 40, 50};
  s.DataFiles.DataFileCrcs = {1, 2, 3, 4, 0xFFFFFFFF};
  for (TComponentData& c : s.Components) c.RootFolder = std::make_unique<TComponentFolder>();

  auto app = std::make_unique<TComponentFolder>();
  app->FolderName = "%APPFOLDER%";
  FolderItem exe, readme, link, url, other;
  exe.Kind = FolderItemKind::File;
  exe.DataFile = 2;
  exe.ReplaceMode = 1;
  readme.Kind = FolderItemKind::File;
  readme.DataFile = 1;  // a header file that is installed too
  link.Kind = FolderItemKind::Shortcut;
  link.DataFile = 2;
  link.IconIndex = 3;
  link.Name = "Demo";
  url.Kind = FolderItemKind::Url;
  url.URL = "https://demo.example";
  url.Name = "Home";
  other.KindByte = 0x10;
  app->Contents = EncodeFolderContents({exe, readme, other, link, url});
  auto sub = std::make_unique<TComponentFolder>();
  sub->FolderName = "examples";
  auto deeper = std::make_unique<TComponentFolder>();
  deeper->FolderName = "deeper";
  deeper->Contents = EncodeFolderContents({exe});
  sub->Children.push_back({"", std::move(deeper)});
  app->Children.push_back({"", std::move(sub)});
  s.Components[0].RootFolder->Children.push_back({"", std::move(app)});
  auto system = std::make_unique<TComponentFolder>();
  system->FolderName = "%SYSTEM%";
  FolderItem dll = exe;
  dll.DataFile = 3;
  dll.SelfRegister = true;
  system->Contents = EncodeFolderContents({dll});
  s.Components[2].RootFolder->Children.push_back({"", std::move(system)});
  s.Components[1].RootFolder->Contents = EncodeFolderContents({readme});

  s.RegistryScript = std::string("\x00HKEY_CURRENT_USER\x01Software\x02Path\x04%APPFOLDER%\xFF\xFF", 46) +
                     std::string("\x00HKEY_LOCAL_MACHINE\x02N\x05\xFF\x00\x00\xFF\xFF", 27);
  TFileType doc;
  doc.Description = "Demo Document";
  doc.Extension = ".dmo";
  doc.IconFile = 2;
  doc.IconIndex = 1;
  TFileTypeAction open;
  open.Verb = "Open";
  open.Program = 2;
  open.Parameters = "\"%1\"";
  doc.Actions = {{"open", open}};
  TFileType bare;
  bare.Description = "Bare";
  bare.Extension = ".bar";
  s.FileTypes = {doc, bare};
  s.Finish = {kFlagRunAfterInstall | kFlagRestart, 2, "--welcome", 2, "/log", 1};
  return s;
}

// The package bytes: head, header blocks, then the script as the builder lays it out.
std::string PackageWith(const SetupScript& script, const std::string& tail = "") {
  HeaderBlocksImage image;
  image.messages_text = "m0\r\nm1\r\n";
  EncodedScript e = EncodeSetupScript(script, Block);
  return EncodePackageHead(0) + EncodeHeaderBlocks(image) + e.BeforeArrays + e.Arrays + e.AfterArrays + tail;
}

// Reads the script back from an opened package positioned after its header blocks.
SetupScript ReadFromPackage(const std::string& bytes, size_t extracted_count, const FolderExpander& expand) {
  MemoryVolumeHost host;
  host.files["setup.pkg"] = bytes;
  Package package(host);
  package.Open("setup.pkg");
  package.ReadHeaderBlocks();
  PackageScriptSource source(package);
  SetupScript s = ReadSetupScript(source, extracted_count, expand);
  uint8_t after = 0;
  package.ReadExact(&after, 1);
  EXPECT_EQ(after, 'T') << "the readers stop right after the last section";
  return s;
}

TEST(SetupScript, EverySectionRoundTripsThroughAPackage) {
  SetupScript in = FullScript();
  SetupScript out = ReadFromPackage(PackageWith(in, "T"), 2, [](const std::string& name) {
    if (name == "%APPFOLDER%") return FolderExpansion{"C:\\Demo", false};
    return FolderExpansion{"C:\\Windows\\System", true};
  });

  ASSERT_EQ(out.Components.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(out.Components[i].Name, in.Components[i].Name) << i;
    EXPECT_EQ(out.Components[i].Optional, in.Components[i].Optional) << i;
    EXPECT_EQ(out.Components[i].Selected, in.Components[i].Selected) << i;
    EXPECT_FALSE(out.Components[i].Required) << i;
    EXPECT_FALSE(out.Components[i].SavedSelected) << i;
    EXPECT_EQ(out.Components[i].Description, in.Components[i].Description) << i;
    EXPECT_EQ(out.Components[i].Dependencies, in.Components[i].Dependencies) << i;
  }

  const TDataFiles& f = out.DataFiles;
  EXPECT_EQ(f.DataFileNames, in.DataFiles.DataFileNames);
  EXPECT_EQ(f.DataFilePositions, in.DataFiles.DataFilePositions);
  EXPECT_EQ(f.DataFileDates, in.DataFiles.DataFileDates);
  EXPECT_EQ(f.DataFileSizes, in.DataFiles.DataFileSizes);
  EXPECT_EQ(f.DataFileCrcs, in.DataFiles.DataFileCrcs);
  ASSERT_EQ(f.DataFileVersions.size(), 5u);
  EXPECT_EQ(f.DataFileVersions[2].LS, 0x00030004u);
  EXPECT_EQ(f.DataFileVersions[2].MS, 0x00010002u);
  EXPECT_FALSE(f.DataFileVersions[3].HasVersion());
  EXPECT_EQ(f.InstalledPaths, std::vector<std::string>(5)) << "one empty entry per data file";

  // The folders as the installation will walk them.
  std::vector<std::string> walked;
  ForEachFolder(*out.Components[0].RootFolder, [&](const std::string& path, const TComponentFolder& folder) {
    walked.push_back(path + (folder.Shared ? " shared" : "") + " " +
                     std::to_string(ParseFolderContents(folder.Contents).size()));
  });
  EXPECT_EQ(walked, (std::vector<std::string>{"C:\\Demo\\examples\\deeper 1", "C:\\Demo\\examples 0",
                                              "C:\\Demo 5", " 0"}));
  const TComponentFolder& system = *out.Components[2].RootFolder->Children.at(0).Folder;
  EXPECT_EQ(out.Components[2].RootFolder->Children[0].Entry, "C:\\Windows\\System");
  EXPECT_EQ(system.FolderName, "%SYSTEM%");
  EXPECT_TRUE(system.Shared);
  std::vector<FolderItem> items = ParseFolderContents(system.Contents);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(items[0].SelfRegister);
  EXPECT_EQ(items[0].DataFile, 3);
  EXPECT_TRUE(out.Components[1].RootFolder->Children.empty());
  EXPECT_EQ(out.Components[1].RootFolder->Contents, in.Components[1].RootFolder->Contents);

  EXPECT_EQ(out.RegistryScript, in.RegistryScript);
  ASSERT_EQ(out.FileTypes.size(), 2u);
  EXPECT_EQ(out.FileTypes[0].DisplayText, ".dmo -> Demo Document (open)");
  EXPECT_EQ(out.FileTypes[0].IconFile, 2);
  EXPECT_EQ(out.FileTypes[0].Actions.at(0).second.Parameters, "\"%1\"");
  EXPECT_EQ(out.FileTypes[1].DisplayText, ".bar -> Bare");
  EXPECT_EQ(out.FileTypes[1].IconFile, kNoDataFile);
  EXPECT_EQ(out.Finish.InstallFlags, kFlagRunAfterInstall | kFlagRestart);
  EXPECT_EQ(out.Finish.RunAfterInstall, 2);
  EXPECT_EQ(out.Finish.RunAfterParameters, "--welcome");
  EXPECT_EQ(out.Finish.LogProgramIndex, 2);
  EXPECT_EQ(out.Finish.LogProgramParameters, "/log");
  EXPECT_EQ(out.Finish.UninstallShortcut, 1);
  EXPECT_TRUE(FindScriptFaults(out).empty()) << FindScriptFaults(out).front();
}

TEST(SetupScript, NoComponents) {
  SetupScript in = FullScript();
  in.Components.clear();
  SetupScript out = ReadFromPackage(PackageWith(in, "T"), 2, nullptr);
  EXPECT_TRUE(out.Components.empty());
  EXPECT_EQ(out.FileTypes.size(), 2u);
}

// Each damaged package is refused with EPackageDamaged, by the reader or by the check that runs
// right after it, with a message that names what disagrees.
TEST(SetupScript, DamagedPackagesAreRefusedBeforeAnythingUsesThem) {
  struct Case {
    const char* name;
    std::function<void(SetupScript&)> damage;
    const char* message;
  } cases[] = {
      {"dependency outside the list", [](SetupScript& s) { s.Components[1].Dependencies = {0, 3}; },
       "component 1 depends on component 3, but the package has 3"},
      {"file item outside the data files",
       [](SetupScript& s) {
         FolderItem item;
         item.Kind = FolderItemKind::File;
         item.DataFile = 5;
         s.Components[1].RootFolder->Contents = EncodeFolderContents({item});
       },
       "the file is data file 5, but the package has 5"},
      {"shortcut target outside the data files",
       [](SetupScript& s) {
         FolderItem item;
         item.Kind = FolderItemKind::Shortcut;
         item.DataFile = 0xFFFF;
         s.Components[1].RootFolder->Contents = EncodeFolderContents({item});
       },
       "the shortcut target is data file 65535"},
      {"item cut off in its contents",
       [](SetupScript& s) { s.Components[1].RootFolder->Contents = std::string("\x40\x01\x00\x09", 4); },
       "runs past the end"},
      {"file type icon outside", [](SetupScript& s) { s.FileTypes[0].IconFile = 9; },
       "takes its icon from data file 9"},
      {"file type program outside",
       [](SetupScript& s) { s.FileTypes[0].Actions[0].second.Program = 5; },
       "verb Open runs data file 5"},
      {"registry script with an unknown root",
       [](SetupScript& s) { s.RegistryScript = std::string("\x00HKEY_CLASSES_ROOT\x02N\xFF", 21); },
       "names the key 'HKEY_CLASSES_ROOT'"},
      {"data file without an entry that is no header file",
       [](SetupScript& s) { s.DataFiles.DataFilePositions[3] = -1; },
       "data file 3 has the position -1, but only the 2 header files may lack an entry"},
      {"negative position", [](SetupScript& s) { s.DataFiles.DataFilePositions[0] = -2; },
       "data file 0 has the position -2"},
      {"program started at the end outside", [](SetupScript& s) { s.Finish.RunAfterInstall = 5; },
       "started at the end is data file 5"},
  };
  for (const Case& c : cases) {
    SetupScript s = FullScript();
    c.damage(s);
    SetupScript back = ReadFromPackage(PackageWith(s, "T"), 2, nullptr);
    try {
      CheckScriptIndices(back);
      ADD_FAILURE() << c.name << " was accepted";
    } catch (const EPackageDamaged& e) {
      std::string text = e.what();
      EXPECT_EQ(text.rfind("The setup package is damaged: ", 0), 0u) << c.name << ": " << text;
      EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
    }
  }
}

// Records that run past their block are refused by the reader itself.
TEST(SetupScript, RecordsPastTheirBlockAreRefusedByTheReader) {
  struct Case {
    const char* name;
    std::string section;  // replaces the bytes of one section
    bool component;       // the section is the first component record, else the file types
    const char* message;
  } cases[] = {
      {"component name past its block", "\x02\x40" "abc", true,
       "Component 0 of the setup package is damaged"},
      {"component dependencies past its block", std::string("\x02\x01" "a\x09\x00", 5), true,
       "9 dependencies run past"},
      {"file type without its last form feed",
       std::string(".abc\x0C" "Doc\x0C\xFF\xFF\x00\x01open", 17), false,
       "its verb runs past the end of the block"},
      {"file type cut in its icon", "Doc\x0C.abc\x0C\x01", false, "its icon file runs past"},
  };
  for (const Case& c : cases) {
    std::string bytes = std::string(1, '\x01') + Block(c.component ? c.section : EncodeComponentRecord({}));
    MemoryScriptSource head(bytes);
    if (c.component) {
      try {
        ReadComponents(head);
        ADD_FAILURE() << c.name;
      } catch (const EPackageDamaged& e) {
        EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
      }
      continue;
    }
    MemoryScriptSource types(Block(c.section));
    try {
      ReadFileTypes(types);
      ADD_FAILURE() << c.name;
    } catch (const EPackageDamaged& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(SetupScript, IndexFaultsNameWhatDisagrees) {
  struct Case {
    const char* name;
    uint8_t dependency;
    uint16_t file;
    TFinishOptions finish;
    const char* expected;
  } cases[] = {
      {"dependency", 9, 1, {}, "component 1 depends on component 9, but the package has 2"},
      {"file item", 0, 3, {}, "the file is data file 3, but the package has 3"},
      {"run program", 0, 1, {kFlagRunAfterInstall, 7, "", 0, "", 0}, "started at the end is data file 7"},
      {"log program", 0, 1, {0, 0, "", 12, "", 0}, "named in the log is data file 12"},
  };
  for (const Case& c : cases) {
    MemoryScriptSource source(SampleScript(c.finish, c.dependency, c.file));
    SetupScript s = ReadSetupScript(source, 1, nullptr);
    std::vector<std::string> faults = FindScriptFaults(s);
    ASSERT_FALSE(faults.empty()) << c.name;
    EXPECT_NE(faults[0].find(c.expected), std::string::npos) << c.name << ": " << faults[0];
    EXPECT_THROW(CheckScriptIndices(s), EPackageDamaged) << c.name;
  }
}

// Names from the package are joined to the folders they belong in; none may climb out.
TEST(SetupScript, NamesThatLeaveTheirFolderAreRefused) {
  struct Case {
    const char* name;
    std::string data_file, folder, shortcut, url;
    const char* expected;  // nullptr: sound
  } cases[] = {
      {"plain names", "demo.exe", "bin", "Demo", "Home page", nullptr},
      {"points inside a name", "demo..exe", "v1.2", "Demo 1.2", "a.b", nullptr},
      {"data file climbing", "..\\evil.dll", "bin", "Demo", "Home", "data file 0 is named \"..\\evil.dll\""},
      {"data file with a drive", "C:evil.dll", "bin", "Demo", "Home", "data file 0 is named"},
      {"folder climbing", "demo.exe", "..", "Demo", "Home", "the folder name \"..\""},
      {"folder of points and blanks", "demo.exe", ". .", "Demo", "Home", "the folder name"},
      {"folder with a slash", "demo.exe", "a/b", "Demo", "Home", "the folder name"},
      {"shortcut climbing", "demo.exe", "bin", "..\\..\\Startup\\x", "Home", "the shortcut name"},
      {"internet shortcut climbing", "demo.exe", "bin", "Demo", "..\\x", "the internet shortcut name"},
      {"data file named like a device", "aux.txt", "bin", "Demo", "Home", "data file 0 is named \"aux.txt\""},
      {"folder named like a device", "demo.exe", "CON", "Demo", "Home", "the folder name \"CON\""},
      {"shortcut named like a device", "demo.exe", "bin", "LPT1", "Home", "the shortcut name \"LPT1\""},
      {"internet shortcut named like a device", "demo.exe", "bin", "Demo", "nul", "the internet shortcut name"},
      {"data file ending in a point and a blank", "x. ", "bin", "Demo", "Home", "data file 0 is named \"x. \""},
      {"folder ending in a point", "demo.exe", "bin.", "Demo", "Home", "the folder name \"bin.\""},
      {"shortcut ending in a blank", "demo.exe", "bin", "Demo ", "Home", "the shortcut name \"Demo \""},
      {"internet shortcut ending in a point", "demo.exe", "bin", "Demo", "Home.", "the internet shortcut name"},
  };
  for (const Case& c : cases) {
    SetupScript s;
    s.Components.resize(1);
    s.Components[0].Name = "Program";
    s.DataFiles.DataFileNames = {c.data_file, "UnPentaro.exe"};
    s.DataFiles.DataFilePositions = {0, 0};
    s.DataFiles.DataFileDates = s.DataFiles.DataFileSizes = s.DataFiles.DataFileCrcs = {0, 0};
    s.DataFiles.DataFileVersions.resize(2);
    FolderItem file, link, url;
    file.Kind = FolderItemKind::File;
    link.Kind = FolderItemKind::Shortcut;
    link.Name = c.shortcut;
    url.Kind = FolderItemKind::Url;
    url.Name = c.url;
    auto sub = std::make_unique<TComponentFolder>();
    sub->FolderName = c.folder;
    sub->Contents = EncodeFolderContents({file, link, url});
    auto top = std::make_unique<TComponentFolder>();
    top->FolderName = "%APPFOLDER%\\..";  // the publisher's own target may say anything
    top->Children.push_back({c.folder, std::move(sub)});
    s.Components[0].RootFolder = std::make_unique<TComponentFolder>();
    s.Components[0].RootFolder->Children.push_back({"C:\\App\\..", std::move(top)});
    std::vector<std::string> faults = FindScriptFaults(s);
    if (!c.expected) {
      EXPECT_TRUE(faults.empty()) << c.name << ": " << faults.front();
      continue;
    }
    ASSERT_FALSE(faults.empty()) << c.name;
    EXPECT_NE(faults[0].find(c.expected), std::string::npos) << c.name << ": " << faults[0];
  }
}

TEST(BackgroundSettings, RoundTripAndDamagedFontName) {
  TBackgroundSettings s;
  s.BackgroundTopColor = 0x000000FF;
  s.BackgroundBottomColor = 0x00FF0000;
  s.TopShadowColor = 0x80000005;
  s.BottomShadowColor = 0x00101010;
  s.TopShadowVisible = true;
  s.TopFont = {"Times New Roman", 0x00FFFFFF, 28, kFontBold | kFontItalic};
  s.BottomFont = {std::string(31, 'f'), 0x0000FFFF, 12, kFontUnderline};
  std::string bytes = EncodeBackgroundSettings(s);
  ASSERT_EQ(bytes.size(), 95u);
  std::array<uint8_t, 95> raw;
  std::memcpy(raw.data(), bytes.data(), 95);
  TBackgroundSettings back = ParseBackgroundSettings(raw);
  EXPECT_EQ(back.TopShadowColor, 0x80000005u);
  EXPECT_TRUE(back.TopShadowVisible);
  EXPECT_FALSE(back.BottomShadowVisible);
  EXPECT_EQ(back.TopFont.Name, "Times New Roman");
  EXPECT_EQ(back.TopFont.Size, 28);
  EXPECT_EQ(back.TopFont.Style, kFontBold | kFontItalic);
  EXPECT_EQ(back.BottomFont.Name.size(), 31u);
  EXPECT_EQ(back.BottomFont.Color, 0x0000FFFFu);
  raw[19] = 32;
  EXPECT_THROW(ParseBackgroundSettings(raw), EPackageDamaged);
  s.TopFont.Name = std::string(32, 'x');
  EXPECT_THROW(EncodeBackgroundSettings(s), Exception);
}

TEST(SetupScript, FinishingSectionsFromTheirBytes) {
  using namespace std::string_literals;
  const std::string bytes = "\x87"s                                 // restart, menu, run, completion page
                            "\x09\x01"s + testing::StoredBlock("-run") +  // RunAfterInstall 0x109
                            "\x34\x12"s + testing::StoredBlock("-log") +  // LogProgramIndex 0x1234
                            "\x01" "after"s;                              // UninstallShortcut
  MemoryScriptSource source(bytes);
  TFinishOptions back;
  ReadFinishOptions(source, back);
  ReadLogProgram(source, back);
  EXPECT_EQ(source.ReadBytes(5), "after");
  EXPECT_EQ(back.InstallFlags, 0x87);
  EXPECT_EQ(back.RunAfterInstall, 0x0109);
  EXPECT_EQ(back.RunAfterParameters, "-run");
  EXPECT_EQ(back.LogProgramIndex, 0x1234);
  EXPECT_EQ(back.LogProgramParameters, "-log");
  EXPECT_EQ(back.UninstallShortcut, 1);
}

TEST(BackgroundSettings, FromItsBytes) {
  using namespace std::string_literals;
  std::string bytes = "\x00\x00\xFF\x00" "\xFF\x00\x00\x00" "\x05\x00\x00\x80" "\x10\x20\x30\x00"s  // colours
                      "\x01" "\x00" "\x02"s;  // picture transparent, top shadow hidden, bottom shown
  bytes += "\x05" "Arial"s + std::string(26, '\xAA');               // name; the rest is not read
  bytes += "\x11\x22\x33\x00" "\x18" "\x0B"s;                        // colour, 24 points, bold italic strike-out
  bytes += "\x1F"s + std::string(31, 'f');                           // a name of the greatest length
  bytes += "\x00\x00\x00\x00" "\xFF" "\x04"s;                        // 255 points, underline
  ASSERT_EQ(bytes.size(), 95u);
  std::array<uint8_t, 95> raw;
  std::memcpy(raw.data(), bytes.data(), 95);
  const TBackgroundSettings s = ParseBackgroundSettings(raw);
  EXPECT_EQ(s.BackgroundTopColor, 0x00FF0000u);  // blue: red is the low byte
  EXPECT_EQ(s.BackgroundBottomColor, 0x000000FFu);
  EXPECT_EQ(s.TopShadowColor, 0x80000005u);
  EXPECT_EQ(s.BottomShadowColor, 0x00302010u);
  EXPECT_TRUE(s.ImageTransparent);
  EXPECT_FALSE(s.TopShadowVisible);
  EXPECT_TRUE(s.BottomShadowVisible);
  EXPECT_EQ(s.TopFont.Name, "Arial");
  EXPECT_EQ(s.TopFont.Color, 0x00332211u);
  EXPECT_EQ(s.TopFont.Size, 24);
  EXPECT_EQ(s.TopFont.Style, kFontBold | kFontItalic | kFontStrikeOut);
  EXPECT_EQ(s.BottomFont.Name, std::string(31, 'f'));
  EXPECT_EQ(s.BottomFont.Color, 0u);
  EXPECT_EQ(s.BottomFont.Size, 255);
  EXPECT_EQ(s.BottomFont.Style, kFontUnderline);
}

}  // namespace
}  // namespace vantrell
