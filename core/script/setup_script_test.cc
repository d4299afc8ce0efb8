#include "core/script/setup_script.h"

#include <cstring>

#include <gtest/gtest.h>

#include "core/package/package_writer.h"
#include "core/script/background_settings.h"
#include "core/script/registry_script.h"
#include "core/script/script_source.h"
#include "core/util/exceptions.h"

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

}  // namespace
}  // namespace vantrell
