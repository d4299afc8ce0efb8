// Scripts that a damaged or hostile package carries: items that would land where no folder is,
// over the installation's own files, or in numbers no package can hold.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/package/package_limits.h"
#include "core/package/package_writer.h"
#include "core/script/folder_items.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

std::string Block(const std::string& text) { return EncodeBlock(text); }

FolderItem File(uint16_t data_file) {
  FolderItem item;
  item.Kind = FolderItemKind::File;
  item.DataFile = data_file;
  return item;
}

// One component whose tree is the top-level folders `entries` (expanded paths), each holding
// data file 0 ("app.exe", or `name`); the uninstaller is data file 1.
SetupScript Script(const std::vector<std::string>& entries, const std::string& name = "app.exe") {
  SetupScript s;
  s.Components.resize(1);
  s.Components[0].Name = "Program";
  s.Components[0].RootFolder = std::make_unique<TComponentFolder>();
  for (const std::string& entry : entries) {
    auto top = std::make_unique<TComponentFolder>();
    top->FolderName = "%APPFOLDER%";
    top->Contents = EncodeFolderContents({File(0)});
    s.Components[0].RootFolder->Children.push_back({entry, std::move(top)});
  }
  s.DataFiles.DataFileNames = {name, "UnPentaro.exe"};
  s.DataFiles.DataFilePositions = {0, 0};
  s.DataFiles.DataFileDates = s.DataFiles.DataFileSizes = s.DataFiles.DataFileCrcs = {0, 0};
  s.DataFiles.DataFileVersions.resize(2);
  return s;
}

const std::vector<ReservedDestination> kOwnPaths = {{"C:\\windows\\UnPentaro.exe", "the uninstaller"},
                                                     {"C:\\Program Files\\Demo\\Pentaro.log", "the installation log"}};

TEST(HostileScript, DestinationsAreFullAndNeverTheInstallationsOwnFiles) {
  struct Case {
    const char* name;
    SetupScript script;
    const char* fault;  // part of the first fault; nullptr: sound
  };
  SetupScript root_items = Script({"C:\\Program Files\\Demo"});
  root_items.Components[0].RootFolder->Contents = EncodeFolderContents({File(0)});
  SetupScript root_other_bytes = Script({"C:\\Program Files\\Demo"});
  root_other_bytes.Components[0].RootFolder->Contents = std::string("\x10\x11", 2);
  Case cases[] = {
      {"a file in a full folder", Script({"C:\\Program Files\\Demo"}), nullptr},
      {"a network folder", Script({"\\\\server\\share\\Demo"}), nullptr},
      {"the log's name in another folder", Script({"C:\\Program Files\\Other"}, "Pentaro.log"), nullptr},
      {"items in the root folder", std::move(root_items), "component 0 has items outside every folder"},
      {"kind bytes of no item in the root folder", std::move(root_other_bytes), nullptr},
      {"a variable nobody defines", Script({"%DATA%\\tools"}), "it stands for \"%DATA%\\tools\", which is no full path"},
      {"an empty folder variable", Script({""}), "which is no full path"},
      {"a folder relative to the drive", Script({"C:Demo"}), "which is no full path"},
      {"the uninstaller", Script({"C:\\windows"}, "UnPentaro.exe"), "would replace the uninstaller"},
      {"the uninstaller in other letters", Script({"c:\\WINDOWS\\\\"}, "unpentaro.EXE"), "would replace the uninstaller"},
      {"the uninstaller through a detour", Script({"C:/windows/system32/.."}, "UnPentaro.exe"),
       "would replace the uninstaller"},
      {"the log", Script({"C:\\Program Files\\Demo"}, "PENTARO.LOG"), "would replace the installation log"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> faults = FindDestinationFaults(c.script, {}, kOwnPaths);
    if (!c.fault) {
      EXPECT_TRUE(faults.empty()) << c.name << ": " << faults.front();
      continue;
    }
    ASSERT_FALSE(faults.empty()) << c.name;
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << c.name << ": " << faults[0];
    EXPECT_THROW(CheckDestinations(c.script, {}, kOwnPaths), EPackageDamaged) << c.name;
  }
}

TEST(HostileScript, HeaderFilesAreNamedByTheirExtractedFiles) {
  SetupScript s = Script({"C:\\windows"});
  s.DataFiles.DataFilePositions = {-1, 0, 0};
  s.DataFiles.DataFileDates = s.DataFiles.DataFileSizes = s.DataFiles.DataFileCrcs = {0, 0, 0};
  s.DataFiles.DataFileVersions.resize(3);
  EXPECT_NE(FindDestinationFaults(s, {"C:\\temp\\UnPentaro.exe"}, kOwnPaths).size(), 0u);
  EXPECT_EQ(FindDestinationFaults(s, {"C:\\temp\\readme.txt"}, kOwnPaths).size(), 0u);
}

// The bytes of `script` as the preparation reads them.
std::string Encoded(const SetupScript& script) {
  EncodedScript e = EncodeSetupScript(script, Block);
  return e.BeforeArrays + e.Arrays + e.AfterArrays;
}

// Counts beyond what the format can hold end in a damaged package while the script is read.
TEST(HostileScript, CountsBeyondThePackagesOwnLimitsAreRefusedWhileReading) {
  struct Case {
    const char* name;
    std::function<void(SetupScript&)> build;
    const char* message;
  } cases[] = {
      {"five million one-byte items in one folder",
       [](SetupScript& s) { s.Components[0].RootFolder->Children[0].Folder->Contents = std::string(5'000'000, '\x10'); },
       "they hold more than 262140 items"},
      {"the item limit spread over the components",
       [](SetupScript& s) {
         const std::string contents = EncodeFolderContents(std::vector<FolderItem>(kMaxFolderItems / 4 + 1, File(0)));
         for (int i = 0; i < 4; ++i) {
           TComponentData c;
           c.Name = "C" + std::to_string(i);
           c.RootFolder = std::make_unique<TComponentFolder>();
           c.RootFolder->Contents = contents;
           s.Components.push_back(std::move(c));
         }
       },
       "items"},
      {"more folders than a package can hold",
       [](SetupScript& s) {
         TComponentFolder& top = *s.Components[0].RootFolder->Children[0].Folder;
         for (size_t i = 0; i < kMaxFolders; ++i) {
           auto sub = std::make_unique<TComponentFolder>();
           top.Children.push_back({"", std::move(sub)});
         }
       },
       "they hold more than 262140 folders"},
      {"a description that inflates past the script's bytes",
       [](SetupScript& s) { s.Components[0].Description = std::string(kMaxScriptBytes + 1, 'x'); },
       "inflates to more than"},
  };
  for (const Case& c : cases) {
    SetupScript s = Script({"C:\\Demo"});
    c.build(s);
    const std::string bytes = Encoded(s);
    MemoryScriptSource source(bytes);
    try {
      ReadSetupScript(source, 0, nullptr);
      ADD_FAILURE() << c.name << ": read";
    } catch (const EPackageDamaged& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
    }
  }
}

TEST(HostileScript, FiveMillionItemsFitInAFewKilobytes) {
  SetupScript s = Script({"C:\\Demo"});
  s.Components[0].RootFolder->Children[0].Folder->Contents = std::string(5'000'000, '\x10');
  EXPECT_LT(Encoded(s).size(), 7u * 1024) << "the case of the fault stays the size it was found at";
}

TEST(HostileScript, ItemsAreCountedAsTheyAreParsed) {
  FolderItem link;
  link.Kind = FolderItemKind::Shortcut;
  link.Name = "Demo";
  FolderItem url;
  url.Kind = FolderItemKind::Url;
  url.URL = "http://x";
  url.Name = "Home";
  FolderItem other;
  other.KindByte = 0x10;
  const std::string contents = EncodeFolderContents({File(1), link, url, other});
  EXPECT_EQ(CountFolderItems(contents), 4u);
  EXPECT_EQ(CountFolderItems(contents + "\x40\x01"), 4u) << "a cut item is not counted";
  EXPECT_EQ(CountFolderItems(""), 0u);
}

}  // namespace
}  // namespace vantrell
