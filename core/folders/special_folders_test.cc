#include "core/folders/special_folders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/package/messages.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

// Key, caption, path and Shared of every item, in list order.
struct Row {
  std::string key, caption, path;
  bool shared;
  bool operator==(const Row&) const = default;
};

std::vector<Row> Rows(const SpecialFolders& folders) {
  std::vector<Row> rows;
  for (const auto& item : folders) {
    rows.push_back({item.Key, item.Folder->Caption, item.Folder->Path, item.Folder->Shared});
  }
  return rows;
}

void PrintTo(const Row& r, std::ostream* os) {
  *os << "{" << r.key << ", " << r.caption << ", " << r.path << ", " << r.shared << "}";
}

MessageTable NumberedMessages(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Message " + std::to_string(i) + "\r\n";
  MessageTable table;
  table.Fill(text);
  return table;
}

TEST(SpecialFoldersTest, KeysInUpperCaseFirstMatchWins) {
  SpecialFolders folders;
  folders.Add("%data%", {"First", "C:\\1", false});
  folders.Add("%DATA%", {"Second", "C:\\2", true});
  folders.Add("%Other%", {"Other", "C:\\3", false});

  EXPECT_EQ(folders.Key(0), "%DATA%");
  EXPECT_EQ(folders.Key(2), "%OTHER%");
  ASSERT_NE(folders.Find("%Data%"), nullptr);
  EXPECT_EQ(folders.Find("%Data%")->Caption, "First");
  EXPECT_EQ(folders.Find("%NONE%"), nullptr);
  EXPECT_EQ(folders.Find("DATA"), nullptr) << "the key includes its percent signs";
}

TEST(SpecialFoldersTest, FoldersKeepTheirAddressWhileTheListGrows) {
  SpecialFolders folders;
  TSpecialFolder& first = folders.Add("%A%", {"A", "C:\\A", false});
  for (int i = 0; i < 100; ++i) folders.Add("%X" + std::to_string(i) + "%", {});
  EXPECT_EQ(&first, folders.Find("%A%"));
  EXPECT_EQ(first.Path, "C:\\A");
}

TEST(AddBuiltInFoldersTest, OnlyNonEmptyFieldsInTheirOrder) {
  struct Case {
    const char* name;
    std::string app, common, menu;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      {"all three", "%PROGRAMFILES%\\App", "%COMMONFILES%\\App", "App",
       {{"%APPFOLDER%", "Message 31", "%PROGRAMFILES%\\App", false},
        {"%APPCOMMONFOLDER%", "Message 32", "%COMMONFILES%\\App", true},
        {"%APPMENU%", "Message 33", "App", false}}},
      {"no application folder", "", "C:\\Common\\", "%APPFOLDER%\\x",
       {{"%APPCOMMONFOLDER%", "Message 32", "C:\\Common\\", true},
        {"%APPMENU%", "Message 33", "%APPFOLDER%\\x", false}}},
      {"only the menu", "", "", "Menu", {{"%APPMENU%", "Message 33", "Menu", false}}},
      {"none", "", "", "", {}},
  };
  const MessageTable messages = NumberedMessages(75);
  for (const Case& c : cases) {
    SpecialFolders folders;
    AddBuiltInFolders(folders, messages, c.app, c.common, c.menu);
    EXPECT_EQ(Rows(folders), c.expected) << c.name;
  }
}

TEST(AddBuiltInFoldersTest, MissingCaptionMessageIsAnError) {
  const MessageTable messages = NumberedMessages(32);  // 0 to 31
  SpecialFolders folders;
  EXPECT_NO_THROW(AddBuiltInFolders(folders, messages, "C:\\App", "", ""));
  EXPECT_THROW(AddBuiltInFolders(folders, messages, "", "C:\\Common", ""), EListError);
}

TEST(ParseInstallFoldersTest, Entries) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<InstallFolderEntry> expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"one shared entry", "%DATA%|Data folder|*%APPFOLDER%\\Data\\|",
       {{"%DATA%", "Data folder", "%APPFOLDER%\\Data", true}}},
      {"two entries", "%A%|First|C:\\A|%b%|Second|*D:\\B|",
       {{"%A%", "First", "C:\\A", false}, {"%b%", "Second", "D:\\B", true}}},
      {"star in the caption is text", "%A%|*Cap|C:\\A|", {{"%A%", "*Cap", "C:\\A", false}}},
      {"only one backslash removed", "%A%|A|C:\\A\\\\|", {{"%A%", "A", "C:\\A\\", false}}},
      {"root loses its backslash", "%A%|A|*C:\\|", {{"%A%", "A", "C:", true}}},
      {"empty fields", "|||", {{"", "", "", false}}},
      {"star and nothing else", "%A%||*|", {{"%A%", "", "", true}}},
      {"remainder without a bar", "%A%|A|C:\\A|rest", {{"%A%", "A", "C:\\A", false}}},
      {"remainder lacking its path", "%A%|A|C:\\A|%B%|B|*D:\\B", {{"%A%", "A", "C:\\A", false}}},
      {"remainder lacking its caption", "%A%|A|C:\\A|%B%|B", {{"%A%", "A", "C:\\A", false}}},
  };
  for (const Case& c : cases) {
    const std::vector<InstallFolderEntry> got = ParseInstallFolders(c.text);
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].Name, c.expected[i].Name) << c.name;
      EXPECT_EQ(got[i].Caption, c.expected[i].Caption) << c.name;
      EXPECT_EQ(got[i].Path, c.expected[i].Path) << c.name;
      EXPECT_EQ(got[i].Shared, c.expected[i].Shared) << c.name;
    }
  }
}

TEST(AddInstallFoldersTest, AppendsUnderUpperCaseNamesAfterTheBuiltIns) {
  SpecialFolders folders;
  folders.Add(kAppFolderKey, {"App", "C:\\App", false});
  AddInstallFolders(folders, "%data%|Data|*%APPFOLDER%\\Data\\|%Logs%|Logs|C:\\Logs|");
  EXPECT_EQ(Rows(folders), (std::vector<Row>{{"%APPFOLDER%", "App", "C:\\App", false},
                                             {"%DATA%", "Data", "%APPFOLDER%\\Data", true},
                                             {"%LOGS%", "Logs", "C:\\Logs", false}}));
}

TEST(AddInstallFoldersTest, AVariableIsDefinedOnce) {
  SpecialFolders folders;
  folders.Add(kAppFolderKey, {"App", "C:\\App", false});
  AddInstallFolders(folders, "%APPFOLDER%|Root|C:\\|%DATA%|Data|D:\\1|%data%|Again|*D:\\2|");
  EXPECT_EQ(Rows(folders), (std::vector<Row>{{"%APPFOLDER%", "App", "C:\\App", false},
                                             {"%DATA%", "Data", "D:\\1", false}}));
}

TEST(MergeRecordedFoldersTest, Cases) {
  struct Case {
    const char* name;
    std::vector<RecordedFolder> recorded;
    std::vector<Row> expected;
  };
  // Before each case: %APPFOLDER% (not shared) and %APPCOMMONFOLDER% (shared).
  const Row app{"%APPFOLDER%", "App", "C:\\PF\\App", false};
  const Row common{"%APPCOMMONFOLDER%", "Common", "C:\\CF\\App", true};
  const Case cases[] = {
      {"nothing recorded", {}, {app, common}},
      {"known key keeps its caption, path as recorded",
       {{"%appfolder%", "Old caption", "%PROGRAMFILES%\\Old\\"}},
       {{"%APPFOLDER%", "App", "%PROGRAMFILES%\\Old", false}, common}},
      {"star sets Shared", {{"%APPFOLDER%", "", "*D:\\Shared"}},
       {{"%APPFOLDER%", "App", "D:\\Shared", true}, common}},
      {"Shared is never reset", {{"%APPCOMMONFOLDER%", "", "D:\\Common"}},
       {app, {"%APPCOMMONFOLDER%", "Common", "D:\\Common", true}}},
      {"empty path line changes nothing", {{"%APPFOLDER%", "Other", ""}}, {app, common}},
      {"unknown key appended with its caption", {{"%Extra%", "Extra folder", ""}},
       {app, common, {"%EXTRA%", "Extra folder", "", false}}},
      {"unknown key with a shared path", {{"%EXTRA%", "Extra", "*E:\\x\\"}},
       {app, common, {"%EXTRA%", "Extra", "E:\\x", true}}},
      {"one key recorded twice: the first record stands",
       {{"%EXTRA%", "First", "*E:\\1"}, {"%extra%", "Second", "E:\\2"}},
       {app, common, {"%EXTRA%", "First", "E:\\1", true}}},
      {"a known key recorded twice keeps the first path",
       {{"%APPFOLDER%", "", "C:\\PF\\App"}, {"%APPFOLDER%", "", "C:\\"}},
       {app, common}},
      {"only a star", {{"%APPFOLDER%", "", "*"}}, {{"%APPFOLDER%", "App", "", true}, common}},
  };
  for (const Case& c : cases) {
    SpecialFolders folders;
    folders.Add(app.key, {app.caption, app.path, app.shared});
    folders.Add(common.key, {common.caption, common.path, common.shared});
    MergeRecordedFolders(folders, c.recorded);
    EXPECT_EQ(Rows(folders), c.expected) << c.name;
  }
}

}  // namespace
}  // namespace vantrell
