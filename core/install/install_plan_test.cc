#include "core/install/install_plan.h"

#include <gtest/gtest.h>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

FolderItem File(uint16_t data_file, uint8_t mode = 0) {
  FolderItem item;
  item.Kind = FolderItemKind::File;
  item.DataFile = data_file;
  item.ReplaceMode = mode;
  return item;
}

FolderItem Shortcut(uint16_t target, const std::string& name) {
  FolderItem item;
  item.Kind = FolderItemKind::Shortcut;
  item.DataFile = target;
  item.Name = name;
  return item;
}

FolderItem Url(const std::string& name) {
  FolderItem item;
  item.Kind = FolderItemKind::Url;
  item.URL = "https://demo.example";
  item.Name = name;
  return item;
}

std::unique_ptr<TComponentFolder> Folder(const std::string& name, const std::vector<FolderItem>& items,
                                         bool shared = false) {
  auto folder = std::make_unique<TComponentFolder>();
  folder->FolderName = name;
  folder->Shared = shared;
  if (!items.empty()) folder->Contents = EncodeFolderContents(items);
  return folder;
}

// A component whose root has one top-level folder at `path` (already expanded).
TComponentData Component(const std::string& name, bool selected, const std::string& path,
                         std::unique_ptr<TComponentFolder> top) {
  TComponentData c;
  c.Name = name;
  c.Optional = true;
  c.Selected = selected;
  c.RootFolder = std::make_unique<TComponentFolder>();
  c.RootFolder->Children.push_back({path, std::move(top)});
  return c;
}

// Data files: 0 readme.txt (a header file), 1 app.exe, 2 shared.dll, 3 manual.hlp, 4 the uninstaller.
const std::vector<std::string> kNames = {"readme.txt", "app.exe", "shared.dll", "manual.hlp", "UnPentaro.exe"};

std::string NameOf(size_t index) {
  if (index >= kNames.size()) throw EPackageDamaged("no data file " + std::to_string(index));
  return kNames[index];
}

InstallPlan EmptyPlan() {
  InstallPlan plan;
  plan.InstalledPaths.resize(kNames.size());
  return plan;
}

std::vector<std::string> Destinations(const InstallPlan& plan) {
  std::vector<std::string> out;
  for (const TCopyData& c : plan.CopyList) out.push_back(std::to_string(c.DataFile) + " " + c.Destination);
  return out;
}

// Two components share the application folder and the shared library; a third, unselected one
// has a shortcut to a file only it installs.
std::vector<TComponentData> SampleComponents() {
  std::vector<TComponentData> components;
  auto program = Folder("%APPFOLDER%", {File(2), File(1, 1), File(0)});
  program->Children.push_back({"bin", Folder("bin", {File(2, 2)})});
  components.push_back(Component("Program", true, "C:\\App", std::move(program)));
  components.back().Optional = false;
  components.push_back(Component("Help", true, "C:\\App",
                                 Folder("%APPFOLDER%", {File(3), Shortcut(1, ""), Url("Home")}, true)));
  components.push_back(Component("Extras", false, "C:\\Menu", Folder("%APPMENU%", {Shortcut(3, "Manual")})));
  return components;
}

TEST(InstallPlan, CollectsSelectedComponentsInDataFileOrder) {
  std::vector<TComponentData> components = SampleComponents();
  InstallPlan plan = EmptyPlan();
  std::vector<size_t> collected;
  CollectComponents(components, NameOf, plan, [&](size_t k) { collected.push_back(k); });
  AddUninstaller(plan, "C:\\windows");

  EXPECT_EQ(collected, (std::vector<size_t>{0, 1, 2})) << "every component counts, chosen or not";
  EXPECT_EQ(Destinations(plan), (std::vector<std::string>{
                                    "4 C:\\windows\\UnPentaro.exe",  // always first
                                    "0 C:\\App\\readme.txt",
                                    "1 C:\\App\\app.exe",
                                    "2 C:\\App\\bin\\shared.dll",  // children before the folder's own items
                                    "2 C:\\App\\shared.dll",
                                    "3 C:\\App\\manual.hlp",
                                }));
  EXPECT_EQ(plan.CopyList[0].ReplaceMode, 1);
  EXPECT_TRUE(plan.CopyList[0].Shared);
  EXPECT_EQ(plan.CopyList[2].ReplaceMode, 1);
  EXPECT_FALSE(plan.CopyList[4].Shared);
  EXPECT_TRUE(plan.CopyList[5].Shared) << "the folder's shared flag";
  EXPECT_EQ(plan.InstalledPaths, (std::vector<std::string>{"C:\\App\\readme.txt", "C:\\App\\app.exe",
                                                           "C:\\App\\shared.dll", "C:\\App\\manual.hlp",
                                                           "C:\\windows\\UnPentaro.exe"}))
      << "the destination found last wins";

  ASSERT_EQ(plan.ShortcutList.size(), 1u) << "the unselected component's shortcut is not collected";
  EXPECT_EQ(plan.ShortcutList[0].Path, "C:\\App\\app.lnk");
  ASSERT_EQ(plan.URLList.size(), 1u);
  EXPECT_EQ(plan.URLList[0].Path, "C:\\App\\Home.url");
}

TEST(InstallPlan, RequiredComponentsAreCollectedAndNoneSelectedLeavesTheUninstaller) {
  std::vector<TComponentData> components = SampleComponents();
  for (TComponentData& c : components) c.Selected = false;
  InstallPlan plan = EmptyPlan();
  CollectComponents(components, NameOf, plan);
  AddUninstaller(plan, "C:\\windows");
  EXPECT_EQ(Destinations(plan), (std::vector<std::string>{"4 C:\\windows\\UnPentaro.exe"}));
  EXPECT_TRUE(plan.ShortcutList.empty());

  components[2].Required = true;
  plan = EmptyPlan();
  CollectComponents(components, NameOf, plan);
  ASSERT_EQ(plan.ShortcutList.size(), 1u);
  EXPECT_EQ(ShortcutFilePath(plan.ShortcutList[0]), "C:\\Menu\\Manual.lnk");
}

TEST(InstallPlan, AnItemNamingNoDataFileIsDamage) {
  std::vector<TComponentData> components;
  components.push_back(Component("Broken", true, "C:\\App", Folder("%APPFOLDER%", {File(9)})));
  InstallPlan plan = EmptyPlan();
  EXPECT_THROW(CollectComponents(components, NameOf, plan), EPackageDamaged);
}

TEST(InstallPlan, UninstallerShortcutNeedsAProgramMenuFolder) {
  auto s = UninstallerShortcut("C:\\Menu\\Demo\\UnPentaro.lnk", 4, "C:\\App Dir\\Pentaro.log", "Uninstall Demo",
                               "Removes Demo");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->Arguments, "\"C:\\App Dir\\Pentaro.log\"");
  EXPECT_EQ(s->Target, 4);
  EXPECT_EQ(ShortcutFilePath(*s), "C:\\Menu\\Demo\\Uninstall Demo.lnk");
  EXPECT_EQ(ShortcutFilePath(*UninstallerShortcut("C:\\Menu\\UnPentaro.lnk", 4, "x", "", "")),
            "C:\\Menu\\UnPentaro.lnk")
      << "an empty name keeps the file name";
  EXPECT_FALSE(UninstallerShortcut("%APPMENU%\\UnPentaro.lnk", 4, "x", "n", "d"));
}

TEST(InstallPlan, SelectedBytesCountsEveryFileItemOfChosenComponentsIn64Bits) {
  std::vector<TComponentData> components = SampleComponents();
  TDataFiles files;
  files.DataFileSizes = {10, 3'000'000'000u, 2'000'000'000u, 7, 99};
  // Program: 2 + 1 + 0 + 2 (twice); Help: 3.
  EXPECT_EQ(SelectedBytes(components, files), 10 + 3'000'000'000LL + 4'000'000'000LL + 7);
  components[1].Selected = false;
  EXPECT_EQ(SelectedBytes(components, files), 10 + 3'000'000'000LL + 4'000'000'000LL);
}

}  // namespace
}  // namespace vantrell
