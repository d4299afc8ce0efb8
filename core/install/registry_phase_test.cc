#include "core/install/registry_phase.h"

#include <gtest/gtest.h>

#include "core/install/memory_registry_test_support.h"

namespace vantrell {
namespace {

using testing::MemoryRegistry;

// A script written byte by byte, remembering the 1-based position of every closing 0xFF.
struct ScriptBytes {
  std::string bytes;
  std::vector<size_t> closes;

  ScriptBytes& Raw(const std::string& s) {
    bytes += s;
    return *this;
  }
  ScriptBytes& Op(uint8_t opcode, const std::string& operand = {}) {
    bytes.push_back(static_cast<char>(opcode));
    return Raw(operand);
  }
  ScriptBytes& Close() {
    bytes.push_back('\xFF');
    closes.push_back(bytes.size());
    return *this;
  }
};

struct Walk {
  MemoryRegistry registry;
  TSortedStrings log;
  std::vector<size_t> positions;
  std::vector<std::string> expanded;

  void Apply(const std::string& script) {
    ApplyRegistryScript(
        script, registry,
        [this](const std::string& text) {
          expanded.push_back(text);
          const std::string token = "%APPFOLDER%";
          return text.rfind(token, 0) == 0 ? "C:\\App" + text.substr(token.size()) : text;
        },
        log, [this](size_t position) { positions.push_back(position); });
  }
};

TEST(ApplyRegistryScript, EveryOperation) {
  ScriptBytes s;
  s.Raw("\x07" "HKEY_CURRENT_USER")
      .Op(1, "Software")
      .Op(1, "Vendor")
      .Op(2, "Path").Op(4, "%APPFOLDER%\\bin")
      .Op(2).Op(5, std::string("\x05\xFF\xFF\xFF", 4))  // 0xFF inside the number does not close
      .Op(2, "Old").Op(3)
      .Op(9)  // unknown: nothing
      .Close()
      .Op(5, std::string("\x07\x00\x00\x00", 4))  // after a subkey its name is the value name
      .Close()
      .Op(4, "text")
      .Close();
  // Another root is passed over whole, operations and nested keys included.
  s.Raw("\x01" "HKEY_USERS").Op(1, "Lost").Op(2, "X").Op(4, "y").Close().Close();
  s.closes.pop_back();
  s.closes.pop_back();
  s.Raw("\x01" "hkey_Local_machine").Op(1, "Soft").Op(2, "Same").Op(4, "one").Op(4, "two").Close().Close();

  Walk walk;
  walk.Apply(s.bytes);

  EXPECT_EQ(walk.registry.Writes(), (std::vector<std::string>{
                                        "HKEY_CURRENT_USER\\Software\\Vendor\tPath=C:\\App\\bin",
                                        "HKEY_CURRENT_USER\\Software\\Vendor\t#4294967045",
                                        "HKEY_CURRENT_USER\\Software\tVendor#7",
                                        "HKEY_CURRENT_USER\tSoftware=text",
                                        "HKEY_LOCAL_MACHINE\\Soft\tSame=one",
                                        "HKEY_LOCAL_MACHINE\\Soft\tSame=two",
                                    }));
  EXPECT_EQ(walk.registry.DWord("HKEY_CURRENT_USER\\Software\\Vendor", ""), 0xFFFFFF05u);
  EXPECT_FALSE(walk.registry.String("HKEY_CURRENT_USER\\Software\\Vendor", "Old"));
  EXPECT_FALSE(walk.registry.HasKey("HKEY_USERS\\Lost"));
  EXPECT_EQ(walk.expanded, (std::vector<std::string>{"%APPFOLDER%\\bin", "text", "one", "two"}));

  // The lines keep the root's spelling from the script; the value written twice is listed once.
  EXPECT_EQ(walk.log.Items(), (std::vector<std::string>{
                                  "HKEY_CURRENT_USER\tSoftware",
                                  "HKEY_CURRENT_USER\\Software\tVendor",
                                  "HKEY_CURRENT_USER\\Software\\Vendor\t",
                                  "HKEY_CURRENT_USER\\Software\\Vendor\tOld",
                                  "HKEY_CURRENT_USER\\Software\\Vendor\tPath",
                                  "hkey_Local_machine\\Soft\tSame",
                              }));
  // Inner bodies end first; the skipped root reports nothing.
  EXPECT_EQ(walk.positions, s.closes);
}

TEST(ApplyRegistryScript, RefusedKeyIsPassedOverButRecorded) {
  ScriptBytes s;
  s.Raw("\x01" "HKEY_LOCAL_MACHINE")
      .Op(1, "Locked").Op(1, "Below").Op(2, "A").Op(4, "a").Close().Op(2, "B").Op(5, std::string(4, '\0')).Close()
      .Op(1, "Open").Op(2, "C").Op(4, "c").Close()
      .Close();
  Walk walk;
  walk.registry.RefuseKey("HKEY_LOCAL_MACHINE\\Locked");
  walk.Apply(s.bytes);

  EXPECT_EQ(walk.registry.Writes(), (std::vector<std::string>{"HKEY_LOCAL_MACHINE\\Open\tC=c"}));
  EXPECT_EQ(walk.log.Items(), (std::vector<std::string>{
                                  "HKEY_LOCAL_MACHINE\\Locked\tB",
                                  "HKEY_LOCAL_MACHINE\\Locked\\Below\tA",
                                  "HKEY_LOCAL_MACHINE\\Open\tC",
                              }));
  EXPECT_EQ(walk.positions, s.closes);
}

TEST(ApplyRegistryScript, ShortScripts) {
  struct Case {
    const char* name;
    std::string script;
    std::vector<std::string> log;
    std::vector<size_t> positions;
  };
  const Case cases[] = {
      {"empty", "", {}, {}},
      {"marker only", "\x01", {}, {}},
      // The walk starts at the second byte's position only while it is below the length.
      {"marker and one letter", "\x01H", {}, {}},
      {"root without body", "\x01HKEY_CURRENT_USER", {}, {19}},
      {"body cut off by the end", "\x01HKEY_CURRENT_USER\x02N\x03", {"HKEY_CURRENT_USER\tN"}, {22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk walk;
    walk.Apply(c.script);
    EXPECT_EQ(walk.log.Items(), c.log);
    EXPECT_EQ(walk.positions, c.positions);
    EXPECT_TRUE(walk.registry.Writes().empty());
  }
}

TEST(RegistryPhase, MakerValueUninstallEntryAndSection) {
  MemoryRegistry registry;
  TSortedStrings log;
  log.Add("HKEY_CURRENT_USER\\Software\\Vendor\tPath");  // from the previous log
  const std::string log_path = "C:\\Program Files\\Sample App\\Pentaro.log";
  WriteMakerValue(registry, "Sample App", log_path, log);
  WriteUninstallEntry(registry, "Sample App", "Mirelda Sample App 1.0", "C:\\WINDOWS\\UnPentaro.exe",
                      log_path, log);

  EXPECT_EQ(registry.String("HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune", "Sample App"), log_path);
  const std::string uninstall =
      "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample App";
  EXPECT_EQ(registry.String(uninstall, "DisplayName"), "Mirelda Sample App 1.0");
  EXPECT_EQ(registry.String(uninstall, "UninstallString"),
            "C:\\WINDOWS\\UnPentaro.exe \"C:\\Program Files\\Sample App\\Pentaro.log\"");

  StringLogSink sink;
  WriteRegistrySection(sink, log);
  EXPECT_EQ(sink.Text(),
            "HKEY_CURRENT_USER\\Software\\Vendor\tPath\r\n"
            "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample App"
            "\tDisplayName\r\n"
            "HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Sample App"
            "\tUninstallString\r\n"
            "HKEY_LOCAL_MACHINE\\Software\\Mirelda\\Harlune\tSample App\r\n"
            "%%%\r\n");
}

TEST(RegistryPhase, RefusedKeysStillGiveTheirLines) {
  MemoryRegistry registry;
  registry.RefuseKey("HKEY_LOCAL_MACHINE\\Software");
  TSortedStrings log;
  WriteMakerValue(registry, "App", "C:\\App\\Pentaro.log", log);
  WriteUninstallEntry(registry, "App", "App 1", "C:\\WINDOWS\\UnPentaro.exe", "C:\\App\\Pentaro.log", log);
  EXPECT_TRUE(registry.Writes().empty());
  EXPECT_EQ(log.size(), 3u);
}

TEST(RegistryPhase, EmptySectionIsItsEnd) {
  StringLogSink sink;
  WriteRegistrySection(sink, TSortedStrings());
  EXPECT_EQ(sink.Text(), "%%%\r\n");
}

}  // namespace
}  // namespace vantrell
