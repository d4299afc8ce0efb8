#include "core/script/folder_items.h"

#include <gtest/gtest.h>

namespace vantrell {
namespace {

TEST(FolderItems, JoinFolderPath) {
  struct Case {
    const char* folder;
    const char* name;
    const char* joined;
  } cases[] = {
      {"", "readme.txt", "readme.txt"},
      {"C:\\App", "bin", "C:\\App\\bin"},
      {"C:\\", "App", "C:\\App"},
      {"C:\\App\\", "x.dll", "C:\\App\\x.dll"},
      {"C:\\App", "", "C:\\App\\"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JoinFolderPath(c.folder, c.name), c.joined) << c.folder << " + " << c.name;
}

TEST(FolderItems, ChangeFileExt) {
  EXPECT_EQ(ChangeFileExt("demo.exe", ".lnk"), "demo.lnk");
  EXPECT_EQ(ChangeFileExt("demo.tar.gz", ".lnk"), "demo.tar.lnk");
  EXPECT_EQ(ChangeFileExt("README", ".lnk"), "README.lnk");
  EXPECT_EQ(ChangeFileExt("C:\\a.b\\README", ".lnk"), "C:\\a.b\\README.lnk");
}

TEST(FolderItems, RecordsTakeTheFolderPathAndTheItem) {
  FolderItem file;
  file.Kind = FolderItemKind::File;
  file.DataFile = 7;
  file.ReplaceMode = 3;
  file.SelfRegister = true;
  TCopyData c = MakeCopyData(file, "C:\\App", true, "demo.dll");
  EXPECT_EQ(c.Destination, "C:\\App\\demo.dll");
  EXPECT_EQ(c.DataFile, 7);
  EXPECT_TRUE(c.Shared);
  EXPECT_EQ(c.ReplaceMode, 3);
  EXPECT_TRUE(c.SelfRegister);
  EXPECT_EQ(MakeCopyData(file, "", false, "demo.dll").Destination, "demo.dll") << "root items are bare names";

  FolderItem link;
  link.Kind = FolderItemKind::Shortcut;
  link.IconIndex = 9;
  link.DataFile = 4;
  link.Description = "Starts the demo";
  link.Arguments = "/x";
  TShortcutData s = MakeShortcutData(link, "C:\\Menu", "demo.exe");
  EXPECT_EQ(s.Path, "C:\\Menu\\demo.lnk") << "an empty name keeps the target's name";
  EXPECT_EQ(s.Name, "");
  EXPECT_EQ(s.IconIndex, 9);
  EXPECT_EQ(s.Target, 4);
  EXPECT_EQ(s.Description, "Starts the demo");
  EXPECT_EQ(s.Arguments, "/x");

  FolderItem url;
  url.Kind = FolderItemKind::Url;
  url.URL = "https://demo.example";
  url.Name = "Home page";
  TURLData u = MakeURLData(url, "C:\\Menu\\");
  EXPECT_EQ(u.Path, "C:\\Menu\\Home page.url");
  EXPECT_EQ(u.URL, "https://demo.example");
}

TEST(FolderItems, ForEachFolderVisitsChildrenFirstWithTheirPaths) {
  TComponentFolder root;
  auto top = std::make_unique<TComponentFolder>();
  top->FolderName = "%APPFOLDER%";
  auto bin = std::make_unique<TComponentFolder>();
  bin->FolderName = "bin";
  auto doc = std::make_unique<TComponentFolder>();
  doc->FolderName = "doc";
  top->Children.push_back({"bin", std::move(bin)});
  top->Children.push_back({"doc", std::move(doc)});
  root.Children.push_back({"C:\\Program Files\\Demo\\", std::move(top)});
  std::vector<std::string> seen;
  ForEachFolder(root, [&seen](const std::string& path, const TComponentFolder& folder) {
    seen.push_back(folder.FolderName + "=" + path);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"bin=C:\\Program Files\\Demo\\bin",
                                            "doc=C:\\Program Files\\Demo\\doc",
                                            "%APPFOLDER%=C:\\Program Files\\Demo\\", "="}));
}

}  // namespace
}  // namespace vantrell
