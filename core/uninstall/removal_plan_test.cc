#include "core/uninstall/removal_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrell {
namespace {

const char* const kApp = "C:\\Program Files\\Demo";
const char* const kLog = "C:\\Program Files\\Demo\\Pentaro.log";

RemovalSetting Machine() {
  RemovalSetting s;
  s.KeptFolders = {"C:\\Windows", "C:\\Windows\\System32", "C:\\Program Files", "C:\\Program Files\\Common Files",
                   "C:\\Users\\u\\Start Menu", "C:\\Users\\u\\Start Menu\\Programs", "C:\\Users\\u\\Desktop"};
  s.ShortcutFolders = {"C:\\Users\\u\\Desktop", "C:\\Users\\u\\Start Menu"};
  s.LogPath = kLog;
  return s;
}

// A log of product "Demo" with the application folder and a shared common folder.
InstallLogContents Log(std::vector<std::string> files, std::vector<std::string> registry = {},
                       std::vector<RecordedFolder> folders = {{"%APPFOLDER%", "App", kApp},
                                                              {"%APPCOMMONFOLDER%", "Common",
                                                               "*C:\\Program Files\\Common Files\\Mirelda"}}) {
  InstallLogContents log;
  log.Header.ProductName = "Demo";
  log.Folders = std::move(folders);
  log.InstalledFiles = std::move(files);
  log.RegistryLines = std::move(registry);
  return log;
}

const std::vector<std::string> kEntryAndPointer = {
    "value HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayName (while "
    "UninstallString holds \"C:\\Program Files\\Demo\\Pentaro.log\")",
    "value HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tUninstallString (while "
    "UninstallString holds \"C:\\Program Files\\Demo\\Pentaro.log\")",
    "value HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tDemo (while Demo holds C:\\Program Files\\Demo\\Pentaro.log)",
};
const char* const kEntryKey = "key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo";
const char* const kMakerKeys[] = {"key HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune",
                                  "key HKEY_LOCAL_MACHINE\\Software\\Mirelda"};

std::vector<std::string> Lines(std::vector<std::string> files, std::vector<std::string> values,
                               std::vector<std::string> rest) {
  std::vector<std::string> lines = std::move(files);
  lines.insert(lines.end(), values.begin(), values.end());
  lines.insert(lines.end(), kEntryAndPointer.begin(), kEntryAndPointer.end());
  lines.insert(lines.end(), rest.begin(), rest.end());
  return lines;
}

TEST(RemovalPlan, WhatALogRemovesInOrder) {
  struct Case {
    const char* name;
    InstallLogContents log;
    std::vector<std::string> plan;
  } cases[] = {
      {"files, folders walked up to the recorded folder, shortcuts, the uninstaller by its count",
       Log({"C:\\Windows\\UnPentaro.exe", "C:\\Program Files\\Demo\\demo.exe",
            "C:\\Program Files\\Demo\\Docs\\Deep\\a.txt", "C:\\Program Files\\Common Files\\Mirelda\\Docs\\m.txt",
            "C:\\Users\\u\\Desktop\\Demo.lnk", "C:\\Users\\u\\Start Menu\\Programs\\Demo\\Web.url"}),
       Lines({"counted C:\\Windows\\UnPentaro.exe", "file C:\\Program Files\\Demo\\demo.exe",
              "file C:\\Program Files\\Demo\\Docs\\Deep\\a.txt",
              "file C:\\Program Files\\Common Files\\Mirelda\\Docs\\m.txt", "file C:\\Users\\u\\Desktop\\Demo.lnk",
              "file C:\\Users\\u\\Start Menu\\Programs\\Demo\\Web.url"},
             {},
             {kEntryKey, kMakerKeys[0], kMakerKeys[1], std::string("log ") + kLog, "folder C:\\Program Files\\Demo\\Docs\\Deep",
              "folder C:\\Program Files\\Common Files\\Mirelda\\Docs", "folder C:\\Program Files\\Demo\\Docs",
              "folder C:\\Program Files\\Common Files\\Mirelda", "folder C:\\Program Files\\Demo"})},
      {"registry values, and their keys deepest first, never a kept key",
       Log({}, {"HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\tRuns", "HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings\t",
                "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayName",
                "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayIcon",
                "HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tDemo", "hkey_local_machine\\Software\\Demo\tPath"}),
       Lines({},
             {"value HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\tRuns",
              "value HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings\t",
              "value HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo\tDisplayIcon",
              "value HKEY_LOCAL_MACHINE\\Software\\Demo\tPath"},
             {"key HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Demo",
              "key HKEY_CURRENT_USER\\Software\\Mirelda\\Demo\\Settings", "key HKEY_CURRENT_USER\\Software\\Mirelda\\Demo",
              "key HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune", "key HKEY_CURRENT_USER\\Software\\Mirelda",
              "key HKEY_LOCAL_MACHINE\\Software\\Demo", "key HKEY_LOCAL_MACHINE\\Software\\Mirelda",
              std::string("log ") + kLog})},
      {"a changed log: system files only through their counts, strange paths never",
       Log({"C:\\windows\\system32\\kernel32.dll", "..\\..\\x", "C:\\Program Files\\Demo\\..\\..\\boot.ini",
            "\\\\server\\share\\a.txt", "\\\\?\\C:\\Program Files\\Demo\\a.txt", "C:\\Program Files\\Demo\\nul.txt",
            "C:\\Program Files\\Demo\\a.txt:stream", "C:/Program Files/Demo/a.txt", "C:\\Program Files\\Demo\\a.txt.",
            "C:\\Program Files\\Demo\\\\a.txt", "C:\\Program Files\\Demo\\COM1", "C:\\Program Files\\Demonic\\a.txt",
            "C:\\Users\\u\\Desktop\\evil.exe", kLog, ""}),
       Lines({"counted C:\\windows\\system32\\kernel32.dll", "counted C:\\Program Files\\Demonic\\a.txt",
              "counted C:\\Users\\u\\Desktop\\evil.exe"},
             {},
             {kEntryKey, kMakerKeys[0], kMakerKeys[1], std::string("log ") + kLog, "refused ..\\..\\x",
              "refused C:\\Program Files\\Demo\\..\\..\\boot.ini", "refused \\\\server\\share\\a.txt",
              "refused \\\\?\\C:\\Program Files\\Demo\\a.txt", "refused C:\\Program Files\\Demo\\nul.txt",
              "refused C:\\Program Files\\Demo\\a.txt:stream", "refused C:/Program Files/Demo/a.txt",
              "refused C:\\Program Files\\Demo\\a.txt.", "refused C:\\Program Files\\Demo\\\\a.txt",
              "refused C:\\Program Files\\Demo\\COM1", "refused "})},
      {"a recorded folder that is a system folder, above one, or a drive's root earns no trust",
       Log({"C:\\Windows\\win.ini", "C:\\autoexec.bat", "C:\\Program Files\\x.dll"}, {},
           {{"%APPFOLDER%", "App", "C:\\Windows\\"}, {"%A%", "A", "C:\\"}, {"%B%", "B", "*C:\\Program Files"}}),
       Lines({"counted C:\\Windows\\win.ini", "counted C:\\autoexec.bat", "counted C:\\Program Files\\x.dll"}, {},
             {kEntryKey, kMakerKeys[0], kMakerKeys[1], std::string("log ") + kLog})},
      {"registry lines outside what a product owns are refused",
       Log({}, {"HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\tC:\\x.dll",
                "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other\tDisplayName",
                "HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tSetup", "HKEY_LOCAL_MACHINE\\Software\tx",
                "HKEY_CLASSES_ROOT\\.txt\t", "HKEY_CURRENT_USER\\Software\\A\\\\B\tx", "no tab at all"}),
       Lines({}, {},
             {kEntryKey, kMakerKeys[0], kMakerKeys[1], std::string("log ") + kLog,
              "refused HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs\tC:\\x.dll",
              "refused HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Other\tDisplayName",
              "refused HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tSetup", "refused HKEY_LOCAL_MACHINE\\Software\tx",
              "refused HKEY_CLASSES_ROOT\\.txt\t", "refused HKEY_CURRENT_USER\\Software\\A\\\\B\tx",
              "refused no tab at all"})},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DescribePlan(PlanRemoval(c.log, Machine())), c.plan) << c.name;
  }
}

TEST(RemovalPlan, FileTypeBlocksAndTheirValues) {
  InstallLogContents log = Log({});
  log.FileTypes = {{".vdemo", "", "Demo document", "", "C:\\Program Files\\Demo\\demo.exe,0", {}},
                   {"vdemo", "", "", "", "", {}},
                   {".a\\b", "", "", "", "", {}}};
  const RemovalPlan plan = PlanRemoval(log, Machine());
  ASSERT_EQ(plan.FileTypes.size(), 1u);
  EXPECT_EQ(plan.FileTypes[0].Extension, ".vdemo");
  EXPECT_EQ(plan.Refused, (std::vector<std::string>{"vdemo", ".a\\b"}));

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

}  // namespace
}  // namespace vantrell
