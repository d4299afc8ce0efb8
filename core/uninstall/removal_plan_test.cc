#include "core/uninstall/removal_plan.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/files/path_facts_test_support.h"
#include "core/util/ansi_case.h"

namespace vantrell {
namespace {

const char* const kApp = "C:\\Program Files\\Demo";
const char* const kLog = "C:\\Program Files\\Demo\\Pentaro.log";
const char* const kMenu = "C:\\Users\\u\\Start Menu\\Programs\\Demo";
const char* const kCommon = "C:\\Program Files\\Common Files\\Mirelda";

// A machine with a few short names, links and shortcuts.
class FakeDisk : public testing::FakePathFacts<RemovalFacts> {
 public:
  std::map<std::string, ShellLinkTarget> Shortcuts;

  std::optional<ShellLinkTarget> LinkTarget(const std::string& path) const override {
    const auto found = Shortcuts.find(path);
    if (found == Shortcuts.end()) return std::nullopt;
    return found->second;
  }
};

RemovalSetting Machine() {
  RemovalSetting s;
  s.Kept.Kept = {"C:\\Program Files", "C:\\Program Files\\Common Files", "C:\\Users\\u", "C:\\Users\\u\\Desktop",
                 "C:\\Users\\u\\Documents", "C:\\Users\\u\\Start Menu", "C:\\Users\\u\\Start Menu\\Programs",
                 "C:\\ProgramData"};
  s.Kept.Sealed = {"C:\\Windows"};
  s.LogPath = kLog;
  s.UninstallerPath = "C:\\Windows\\UnPentaro.exe";
  return s;
}

const std::vector<RecordedFolder> kFolders = {
    {"%APPFOLDER%", "App", kApp}, {"%APPCOMMONFOLDER%", "Common", std::string("*") + kCommon}, {"%APPMENU%", "Menu", kMenu}};

// A log of product "Demo".
InstallLogContents Log(std::vector<std::string> files, std::vector<std::string> registry = {},
                       std::vector<RecordedFolder> folders = kFolders) {
  InstallLogContents log;
  log.Header.ProductName = "Demo";
  log.Folders = std::move(folders);
  log.InstalledFiles = std::move(files);
  log.RegistryLines = std::move(registry);
  log.Complete = true;
  return log;
}

// The product's records, planned for every complete log, and the keys they leave.
const std::vector<std::string> kRecords = {
    "record HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayName (while "
    "UninstallString holds \"C:\\Program Files\\Demo\\Pentaro.log\")",
    "record HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tUninstallString (while "
    "UninstallString holds \"C:\\Program Files\\Demo\\Pentaro.log\")",
    "record HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tDemo (while Demo holds C:\\Program Files\\Demo\\Pentaro.log)",
    "record HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tSetup (when alone)",
    "digest",
};
const std::vector<std::string> kRecordKeys = {
    "key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo",
    "key HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune", "key HKEY_CURRENT_USER\\Software\\Mirelda\\Harlune",
    "key HKEY_LOCAL_MACHINE\\Software\\Mirelda", "key HKEY_CURRENT_USER\\Software\\Mirelda"};

// The plan's lines without the records and their keys (pinned once, in the first case).
std::vector<std::string> Described(const RemovalPlan& plan, bool whole = false) {
  std::vector<std::string> lines = DescribePlan(plan);
  if (whole) return lines;
  std::erase_if(lines, [](const std::string& line) {
    return std::find(kRecords.begin(), kRecords.end(), line) != kRecords.end() ||
           std::find(kRecordKeys.begin(), kRecordKeys.end(), line) != kRecordKeys.end() ||
           line == std::string("log ") + kLog;
  });
  return lines;
}

TEST(RemovalPlan, APlainLogRemovesWhatItListsAndTheProductsRecords) {
  FakeDisk disk;
  disk.Shortcuts["C:\\Users\\u\\Desktop\\Demo.lnk"] = {"C:\\Program Files\\Demo\\demo.exe", "/desktop"};
  const InstallLogContents log =
      Log({"C:\\Windows\\UnPentaro.exe", "C:\\Program Files\\Demo\\demo.exe", "C:\\Program Files\\Demo\\Docs\\a.txt",
           std::string(kCommon) + "\\Docs\\m.txt", std::string(kMenu) + "\\Demo.lnk", std::string(kMenu) + "\\Web.url",
           "C:\\Users\\u\\Desktop\\Demo.lnk"},
          {"HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\tRuns", "HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings\t",
           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayName",
           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tUninstallString",
           "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayIcon",
           "HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tDemo",
           "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\tDemo"});
  std::vector<std::string> expected = {
      "counted C:\\Windows\\UnPentaro.exe", "file C:\\Program Files\\Demo\\demo.exe",
      "file C:\\Program Files\\Demo\\Docs\\a.txt", "file C:\\Program Files\\Common Files\\Mirelda\\Docs\\m.txt",
      "file C:\\Users\\u\\Start Menu\\Programs\\Demo\\Demo.lnk", "file C:\\Users\\u\\Start Menu\\Programs\\Demo\\Web.url",
      "file C:\\Users\\u\\Desktop\\Demo.lnk", "value HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\tRuns",
      "value HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings\t",
      "value HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayIcon",
      "value HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run\tDemo"};
  expected.insert(expected.end(), kRecords.begin(), kRecords.end());
  // Keys deepest first; never Run, which was there before.
  for (const char* key : {"key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo",
                          "key HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings",
                          "key HKEY_CURRENT_USER\\Software\\Mirelda\\Demo", "key HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune",
                          "key HKEY_CURRENT_USER\\Software\\Mirelda\\Harlune", "key HKEY_CURRENT_USER\\Software\\Mirelda",
                          "key HKEY_LOCAL_MACHINE\\Software\\Mirelda"})
    expected.push_back(key);
  // The log before the folders, which are tried deepest first up to each root.
  for (const char* rest : {"log C:\\Program Files\\Demo\\Pentaro.log", "folder C:\\Users\\u\\Start Menu\\Programs\\Demo",
                           "folder C:\\Program Files\\Common Files\\Mirelda\\Docs",
                           "folder C:\\Program Files\\Common Files\\Mirelda", "folder C:\\Program Files\\Demo\\Docs",
                           "folder C:\\Program Files\\Demo"})
    expected.push_back(rest);
  EXPECT_EQ(Described(PlanRemoval({log, true}, Machine(), disk), true), expected);
}

// One row per way a log or the disk may try to make the uninstaller touch what the product did
// not install. The log's digest matched; the disk changed since, or the installation itself was
// told strange folders.
TEST(RemovalPlan, NothingOutsideTheProductIsTouched) {
  const std::string kNulLine = std::string("HKEY_CURRENT_USER\\Software\\Demo\tRuns") + '\0' + "Tail";
  struct Case {
    const char* name;
    InstallLogContents log;
    std::vector<std::string> plan;
    std::map<std::string, std::string> long_names = {};
    std::set<std::string> links = {};
    std::map<std::string, ShellLinkTarget> shortcuts = {};
  } cases[] = {
      {"a folder section of system, shell and other folders: only the product's three are roots, each only when "
       "it may be",
       Log({"C:\\Users\\u\\Documents\\letter.doc", "C:\\Windows\\System32\\kernel32.dll",
            "C:\\Program Files\\Common Files\\Other\\x.dll", "C:\\ProgramData\\a.ini", "C:\\Program Files\\Other\\b.dll",
            "C:\\autoexec.bat"},
           {},
           {{"%APPFOLDER%", "App", "C:\\Windows\\System32"}, {"%DOCUMENTS%", "Docs", "C:\\Users\\u\\Documents"},
            {"%APPCOMMONFOLDER%", "Common", "*C:\\PROGRA~1\\COMMON~1"}, {"%OTHER%", "Other", "C:\\Program Files\\Other"},
            {"%APPMENU%", "Menu", "C:\\"}, {"%APPMENU%", "Menu", "C:\\ProgramData"}}),
       {"counted C:\\Users\\u\\Documents\\letter.doc", "counted C:\\Windows\\System32\\kernel32.dll",
        "counted C:\\Program Files\\Common Files\\Other\\x.dll", "counted C:\\ProgramData\\a.ini",
        "counted C:\\Program Files\\Other\\b.dll", "counted C:\\autoexec.bat"},
       {{"C:\\PROGRA~1\\COMMON~1", "C:\\Program Files\\Common Files"}}},
      {"strange spellings and device names are refused",
       Log({"..\\..\\x", "C:\\Program Files\\Demo\\..\\..\\boot.ini", "\\\\server\\share\\a.txt",
            "\\\\?\\C:\\Program Files\\Demo\\a.txt", "C:/Program Files/Demo/a.txt", "C:\\Program Files\\Demo\\a.txt.",
            "C:\\Program Files\\Demo\\a.txt:stream", "C:\\Program Files\\Demo\\nul.txt",
            "C:\\Program Files\\Demo\\COM\xB9", "C:\\Program Files\\Demo\\lpt\xB3.log", ""}),
       {"refused ..\\..\\x (not a plain local path)", "refused C:\\Program Files\\Demo\\..\\..\\boot.ini (not a plain local path)",
        "refused \\\\server\\share\\a.txt (not a plain local path)",
        "refused \\\\?\\C:\\Program Files\\Demo\\a.txt (not a plain local path)",
        "refused C:/Program Files/Demo/a.txt (not a plain local path)",
        "refused C:\\Program Files\\Demo\\a.txt. (not a plain local path)",
        "refused C:\\Program Files\\Demo\\a.txt:stream (not a plain local path)",
        "refused C:\\Program Files\\Demo\\nul.txt (not a plain local path)",
        "refused C:\\Program Files\\Demo\\COM\xB9 (not a plain local path)",
        "refused C:\\Program Files\\Demo\\lpt\xB3.log (not a plain local path)", "refused  (not a plain local path)"}},
      {"short names and repeated lines: one file, its count looked up under each spelling, lowered once",
       Log({"C:\\PROGRA~1\\COMMON~1\\Other\\shared.dll", "C:\\Program Files\\Common Files\\Other\\shared.dll",
            "c:\\program files\\common files\\other\\SHARED.DLL", "C:\\PROGRA~1\\COMMON~1\\Other\\shared.dll",
            "C:\\PROGRA~1\\Demo\\demo.exe"}),
       {"counted C:\\Program Files\\Common Files\\Other\\shared.dll", "file C:\\Program Files\\Demo\\demo.exe",
        "folder C:\\Program Files\\Demo"},
       {{"C:\\PROGRA~1\\COMMON~1", "C:\\Program Files\\Common Files"},
        {"C:\\PROGRA~1", "C:\\Program Files"},
        {"c:\\program files\\common files", "C:\\Program Files\\Common Files"}}},
      {"links and junctions inside the program folder: nothing through them, the link itself as a link",
       Log({"C:\\Program Files\\Demo\\System\\kernel32.dll", "C:\\Program Files\\Demo\\Docs\\Deep\\letter.doc",
            "C:\\Program Files\\Demo\\System", "C:\\Program Files\\Demo\\demo.exe"}),
       {"file C:\\Program Files\\Demo\\System", "file C:\\Program Files\\Demo\\demo.exe", "folder C:\\Program Files\\Demo",
        "refused C:\\Program Files\\Demo\\System\\kernel32.dll (it leads through a link)",
        "refused C:\\Program Files\\Demo\\Docs\\Deep\\letter.doc (it leads through a link)"},
       {},
       {"C:\\PROGRAM FILES\\DEMO\\SYSTEM", "C:\\PROGRAM FILES\\DEMO\\DOCS"}},
      {"the program folder itself a link: nothing in it, not even the log",
       Log({"C:\\Program Files\\Demo\\demo.exe", std::string(kMenu) + "\\Demo.lnk"}),
       {"file C:\\Users\\u\\Start Menu\\Programs\\Demo\\Demo.lnk", "folder C:\\Users\\u\\Start Menu\\Programs\\Demo",
        "refused C:\\Program Files\\Demo\\demo.exe (it leads through a link)",
        "refused C:\\Program Files\\Demo\\Pentaro.log (it leads through a link)"},
       {},
       {"C:\\PROGRAM FILES\\DEMO"}},
      {"the log itself a link: it is not deleted", Log({"C:\\Program Files\\Demo\\demo.exe"}),
       {"file C:\\Program Files\\Demo\\demo.exe", "folder C:\\Program Files\\Demo",
        "refused C:\\Program Files\\Demo\\Pentaro.log (it leads through a link)"},
       {},
       {"C:\\PROGRAM FILES\\DEMO\\PENTARO.LOG"}},
      {"shortcuts outside the roots: only those that start the product",
       Log({"C:\\Users\\u\\Desktop\\Demo.lnk", "C:\\Users\\u\\Desktop\\Other.lnk", "C:\\Users\\u\\Desktop\\Remove.lnk",
            "C:\\Users\\u\\Desktop\\Unreadable.lnk", "C:\\Users\\u\\Desktop\\Foreign remove.lnk",
            "C:\\Users\\u\\Desktop\\Web.url"}),
       {"file C:\\Users\\u\\Desktop\\Demo.lnk", "file C:\\Users\\u\\Desktop\\Remove.lnk",
        "refused C:\\Users\\u\\Desktop\\Other.lnk (a shortcut outside the product's folders that does not start the "
        "product)",
        "refused C:\\Users\\u\\Desktop\\Unreadable.lnk (a shortcut outside the product's folders that does not start "
        "the product)",
        "refused C:\\Users\\u\\Desktop\\Foreign remove.lnk (a shortcut outside the product's folders that does not "
        "start the product)",
        "refused C:\\Users\\u\\Desktop\\Web.url (an internet shortcut outside the product's folders)"},
       {{"C:\\PROGRA~1", "C:\\Program Files"}},
       {},
       {{"C:\\Users\\u\\Desktop\\Demo.lnk", {"C:\\PROGRA~1\\Demo\\demo.exe", ""}},
                      {"C:\\Users\\u\\Desktop\\Other.lnk", {"C:\\Program Files\\Other\\other.exe", ""}},
                      {"C:\\Users\\u\\Desktop\\Remove.lnk", {"C:\\Windows\\UnPentaro.exe", "\"" + std::string(kLog) + "\""}},
                      {"C:\\Users\\u\\Desktop\\Foreign remove.lnk",
                       {"C:\\Windows\\UnPentaro.exe", "\"C:\\Program Files\\Other\\Pentaro.log\""}}}},
      {"registry spellings fold before the rules: other entries, the maker's and the counts' values never",
       Log({}, {"HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other\tDisplayName",
                "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other\tUninstallString",
                "HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\tx",
                "hkey_local_machine\\Software\\WOW6432NODE\\Mirelda\\Harlune\tSetup",
                "HKEY_CURRENT_USER\\Software\\Mirelda\\Harlune\\\tDigest C:\\x.log",
                "HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\tC:\\x.dll",
                "HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\tx", "HKEY_CLASSES_ROOT\\.exe\t", "HKCR\\exefile\\shell\t",
                "HKEY_USERS\\.DEFAULT\\Software\\Demo\tx", "no tab at all",
                kNulLine,
                "HKEY_CURRENT_USER\\Software\\Demo\x01\tRuns", "HKEY_CURRENT_USER\\Software\\Demo\tRuns\tx",
                "HKCU\\\\Software\\Demo\\\tShort"}),
       {"value HKEY_CURRENT_USER\\Software\\Demo\tShort", "key HKEY_CURRENT_USER\\Software\\Demo",
        "refused HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other\tDisplayName (it belongs to the "
        "system or to another product)",
        "refused HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other\t"
        "UninstallString (it belongs to the system or to another product)",
        "refused HKEY_LOCAL_MACHINE\\SOFTWARE\\\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\\tx (it belongs to the "
        "system or to another product)",
        "refused hkey_local_machine\\Software\\WOW6432NODE\\Mirelda\\Harlune\tSetup (it belongs to the system or to "
        "another product)",
        "refused HKEY_CURRENT_USER\\Software\\Mirelda\\Harlune\\\tDigest C:\\x.log (it belongs to the system or to "
        "another product)",
        "refused HKLM\\Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\tC:\\x.dll (it belongs "
        "to the system or to another product)",
        "refused HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\tx (it belongs to the system or to another product)",
        "refused HKEY_CLASSES_ROOT\\.exe\t (it belongs to the system or to another product)",
        "refused HKCR\\exefile\\shell\t (it belongs to the system or to another product)",
        "refused HKEY_USERS\\.DEFAULT\\Software\\Demo\tx (it belongs to the system or to another product)",
        "refused no tab at all (it belongs to the system or to another product)",
        "refused " + kNulLine + " (it holds a control character)",
        "refused HKEY_CURRENT_USER\\Software\\Demo\x01\tRuns (it holds a control character)",
        "refused HKEY_CURRENT_USER\\Software\\Demo\tRuns\tx (it holds a control character)"}},
      {"keys that were there before are never deleted, however empty",
       Log({}, {"HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce\tDemo",
                "HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\DemoService\tImagePath",
                "HKEY_LOCAL_MACHINE\\Software\\Policies\\Mirelda\tNoUpdate",
                "HKEY_LOCAL_MACHINE\\Software\\Classes\\.vdemo\\ShellNew\tNullFile",
                "HKEY_CURRENT_USER\\Environment\tDEMO_HOME"}),
       {"value HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce\tDemo",
        "value HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\DemoService\tImagePath",
        "value HKEY_LOCAL_MACHINE\\Software\\Policies\\Mirelda\tNoUpdate",
        "value HKEY_LOCAL_MACHINE\\Software\\Classes\\.vdemo\\ShellNew\tNullFile",
        "value HKEY_CURRENT_USER\\Environment\tDEMO_HOME",
        "key HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Services\\DemoService",
        "key HKEY_LOCAL_MACHINE\\Software\\Classes\\.vdemo\\ShellNew"}},
  };
  for (const Case& c : cases) {
    FakeDisk disk;
    disk.LongNames = c.long_names;
    disk.Links = c.links;
    disk.Shortcuts = c.shortcuts;
    EXPECT_EQ(Described(PlanRemoval({c.log, true}, Machine(), disk)), c.plan) << c.name;
  }
}

TEST(RemovalPlan, CountsAreLookedUpUnderEverySpellingOnce) {
  FakeDisk disk;
  disk.LongNames = {{"C:\\PROGRA~1", "C:\\Program Files"}};
  const InstallLogContents log = Log({"C:\\PROGRA~1\\Common Files\\Other\\x.dll",
                                      "C:\\Program Files\\Common Files\\Other\\X.DLL",
                                      "C:\\PROGRA~1\\Common Files\\Other\\x.dll"});
  const RemovalPlan plan = PlanRemoval({log, true}, Machine(), disk);
  ASSERT_EQ(plan.Files.size(), 1u);
  EXPECT_EQ(plan.Files[0].CountNames,
            (std::vector<std::string>{"C:\\PROGRA~1\\Common Files\\Other\\x.dll",
                                      "C:\\Program Files\\Common Files\\Other\\X.DLL"}));
}

// A log whose last section the reader never found (the installation was ended, or a line was
// too long to be a log's): what it lists goes, the records that let it be removed again stay.
TEST(RemovalPlan, AnIncompleteLogKeepsTheProductsRecords) {
  std::string text = "; Vantrell Installation Log\r\n;\r\n;\r\n;\r\n;\r\n1\r\nDemo 1.0\r\n2024\r\n5\r\n1\r\n"
                     "Mirelda\r\nDemo\r\n1.0\r\n1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\n1\r\n%APPFOLDER%\r\nApp\r\n" +
                     std::string(kApp) + "\r\n0\r\nC:\\WINDOWS\\UnPentaro.exe\r\nC:\\Program Files\\Demo\\demo.exe\r\n" +
                     std::string(70000, 'x') + "\r\nC:\\Program Files\\Demo\\after.txt\r\n%%%\r\n%%%\r\n%%%\r\n";
  StringLogLineReader reader(text);
  const InstallLogContents log = ReadInstallLog(reader);
  EXPECT_FALSE(log.Complete);
  const RemovalPlan plan = PlanRemoval({log, log.Complete}, Machine(), FakeDisk());
  // The entry that stays must still start the uninstaller.
  EXPECT_EQ(DescribePlan(plan),
            (std::vector<std::string>{"file C:\\Program Files\\Demo\\demo.exe", "folder C:\\Program Files\\Demo",
                                      "refused C:\\WINDOWS\\UnPentaro.exe (the uninstaller, which the product's entry "
                                      "starts)"}));
}

TEST(RemovalPlan, AnUntrustedLogOffersOnlyItsRecords) {
  std::vector<std::string> expected = kRecords;
  expected.insert(expected.end(), kRecordKeys.begin(), kRecordKeys.end());
  EXPECT_EQ(DescribePlan(PlanRecordsRemoval("Demo", kLog)), expected);
  // A name that is no key's name names no entry.
  EXPECT_EQ(DescribePlan(PlanRecordsRemoval("A\\B", kLog)),
            (std::vector<std::string>{"record HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tSetup (when alone)",
                                      "digest", "key HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune",
                                      "key HKEY_CURRENT_USER\\Software\\Mirelda\\Harlune",
                                      "key HKEY_LOCAL_MACHINE\\Software\\Mirelda",
                                      "key HKEY_CURRENT_USER\\Software\\Mirelda"}));
}

TEST(RemovalPlan, FileTypeBlocksAndTheirValues) {
  InstallLogContents log = Log({});
  log.FileTypes = {{".vdemo", "", "Demo document", "", "C:\\Program Files\\Demo\\demo.exe,0",
                    {{"open", "", "demo \"%1\""}, {"open\\..\\..\\exefile", "", ""}, {std::string("pr\0int", 6), "", ""}}},
                   {"vdemo", "", "", "", "", {}},
                   {".a\\b", "", "", "", "", {}},
                   {".a\x01", "", "", "", "", {}}};
  const RemovalPlan plan = PlanRemoval({log, true}, Machine(), FakeDisk());
  ASSERT_EQ(plan.FileTypes.size(), 1u);
  EXPECT_EQ(plan.FileTypes[0].Extension, ".vdemo");
  ASSERT_EQ(plan.FileTypes[0].Verbs.size(), 1u);
  EXPECT_EQ(plan.FileTypes[0].Verbs[0].Verb, "open");
  ASSERT_EQ(plan.Refused.size(), 5u);

  struct Case {
    const char* name;
    std::optional<std::string> current;
    std::string set, prior;
    std::optional<std::string> restored;
  } cases[] = {
      {"ours, nothing before: deleted", "Demo", "Demo", "", ""},
      {"ours, something before: put back", "Demo", "Demo", "Text file", "Text file"},
      {"changed since by somebody else: left", "Other", "Demo", "Text file", std::nullopt},
      {"gone since: left", std::nullopt, "Demo", "", std::nullopt},
      {"the installation set nothing new (no icon): left", "C:\\x.exe,1", "C:\\x.exe,1", "C:\\x.exe,1", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(RestoredFileTypeValue(c.current, c.set, c.prior), c.restored) << c.name;
}

// The extension may since name another class (another program took it over, or somebody pointed
// it at a system class): the block is then not undone there.
TEST(RemovalPlan, AFileTypeIsUndoneOnlyInTheProductsClass) {
  const LoggedFileType type{".vdemo", "", "Demo document", "", "", {}};
  struct Case {
    const char* name;
    std::optional<std::string> class_name, description;
    bool ours;
  } cases[] = {
      {"the class still holds the product's description", "vdemofile", "Demo document", true},
      {"the extension now names a system class", "exefile", "Application", false},
      {"the class was taken over", "vdemofile", "Other program's document", false},
      {"the extension names no class", std::nullopt, std::nullopt, false},
      {"a class name that leads elsewhere", "exefile\\shell", "Demo document", false},
      {"a class name with a control character", std::string("vdemofile\0x", 11), "Demo document", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsClassStillTheProducts(type, c.class_name, c.description), c.ours) << c.name;
}

}  // namespace
}  // namespace vantrell
