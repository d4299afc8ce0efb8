// DOS dates, PE file versions, message tables, texts, and the demo package.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "core/package/messages.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/file_info.h"
#include "tools/vpack/message_table.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/test_support.h"
#include "tools/vpack/text.h"
#include "tools/vpack/verify.h"

namespace vantrell::vpack {
namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FileInfo, DosDateTime) {
  std::tm t{};
  t.tm_year = 2024 - 1900;
  t.tm_mon = 4;
  t.tm_mday = 1;
  t.tm_hour = 12;
  t.tm_min = 30;
  t.tm_sec = 11;  // two-second steps
  EXPECT_EQ(DosDateTime(t), (44u << 9 | 5u << 5 | 1u) << 16 | (12u << 11 | 30u << 5 | 5u));
  t.tm_year = 1970 - 1900;
  EXPECT_EQ(DosDateTime(t), (1u << 5 | 1u) << 16);  // before 1980: the first DOS day
}

TEST(FileInfo, VersionOfARealProgram) {
  std::string exe = ReadFile(DEMO_DIR "/files/DemoApp.exe");
  ASSERT_FALSE(exe.empty());
  ReadAt read = [&](uint64_t offset, void* out, size_t n) -> size_t {
    if (offset >= exe.size()) return 0;
    n = std::min<size_t>(n, exe.size() - offset);
    std::memcpy(out, exe.data() + offset, n);
    return n;
  };
  std::optional<TDataFileVersion> v = ReadPeFileVersion(read, exe.size());
  ASSERT_TRUE(v);
  EXPECT_EQ(v->MS, 0x00010002u);
  EXPECT_EQ(v->LS, 0x00030004u);
  EXPECT_FALSE(ReadPeFileVersion(DEMO_DIR "/files/readme.txt"));
  EXPECT_FALSE(ReadPeFileVersion(DEMO_DIR "/files/UnPentaro.exe"));  // a PE file without a version
}

TEST(FileInfo, DamagedProgramsNeverReadOutOfBounds) {
  std::string exe = ReadFile(DEMO_DIR "/files/DemoApp.exe");
  // Cut at many lengths and with bytes flipped: an answer or none, never a read past the end.
  for (size_t cut = 0; cut < exe.size(); cut += 97) {
    std::string part = exe.substr(0, cut);
    ReadAt read = [&](uint64_t offset, void* out, size_t n) -> size_t {
      EXPECT_LE(offset + n, part.size());
      if (offset >= part.size()) return 0;
      n = std::min<size_t>(n, part.size() - offset);
      std::memcpy(out, part.data() + offset, n);
      return n;
    };
    ReadPeFileVersion(read, part.size());
  }
  for (size_t at = 0; at < 1024; at += 3) {
    std::string bad = exe;
    bad[at] = static_cast<char>(~bad[at]);
    ReadAt read = [&](uint64_t offset, void* out, size_t n) -> size_t {
      if (offset >= bad.size()) return 0;
      n = std::min<size_t>(n, bad.size() - offset);
      std::memcpy(out, bad.data() + offset, n);
      return n;
    };
    ReadPeFileVersion(read, bad.size());
  }
}

// Directive types of a format string, as the engine's formatter reads them.
std::string Directives(const std::string& text) {
  std::string types;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') continue;
    size_t j = i + 1;
    if (j < text.size() && text[j] == '%') {
      i = j;
      continue;
    }
    while (j < text.size() && std::string("0123456789:-.*").find(text[j]) != std::string::npos) ++j;
    if (j < text.size()) types.push_back(static_cast<char>(std::tolower(text[j])));
    i = j;
  }
  return types;
}

TEST(Messages, DefaultTableHasEveryIndexWithItsDirectives) {
  MessageTable table;
  table.Fill(DefaultMessages());
  ASSERT_EQ(table.size(), 75);
  for (int i = 0; i < 75; ++i) EXPECT_EQ(Directives(table.Get(i)), MessageArguments(i)) << "message " << i;
  EXPECT_TRUE(MessageTableProblems(DefaultMessages()).empty());
}

TEST(Messages, PublisherTablesAreChecked) {
  std::string table = DefaultMessages();
  EXPECT_FALSE(MessageTableProblems(table.substr(0, table.find("\r\n") + 2)).empty());
  std::string wrong = table;
  wrong.replace(wrong.find("%d of the setup"), 2, "%s");  // message 50 takes an integer
  std::vector<std::string> problems = MessageTableProblems(wrong);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("message 50"), std::string::npos) << problems[0];
}

TEST(Texts, CodePageConversion) {
  EXPECT_EQ(Utf8ToAnsi("Caf\xC3\xA9 \xE2\x82\xAC"), std::optional<std::string>("Caf\xE9 \x80"));
  EXPECT_FALSE(Utf8ToAnsi("\xE4\xB8\xAD"));  // not in the code page
  EXPECT_FALSE(Utf8ToAnsi("\xC3"));          // cut off
  EXPECT_FALSE(Utf8ToAnsi("\xC0\xAF"));      // overlong
  EXPECT_EQ(AnsiToUtf8("\xE9\x80"), "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(JsonString("a\"\\\x01\xE9"), "\"a\\\"\\\\\\u0001\xC3\xA9\"");
}

TEST(Demo, BuildsAndVerifies) {
  testing::Workspace w;
  Manifest m = LoadManifest(DEMO_DIR "/demo.toml");
  BuildResult r = BuildPackage(m, {.Output = w.Path("demo.pkg")});
  EXPECT_TRUE(r.Warnings.empty()) << r.Warnings.front();
  VerifyReport report = VerifyPackage(w.Path("demo.pkg"));
  EXPECT_TRUE(report.Faults.empty()) << report.Faults.front();
  auto p = OpenPackage(w.Path("demo.pkg"));
  EXPECT_EQ(p->Script.Components.size(), 3u);
  EXPECT_TRUE(p->Background);
  EXPECT_EQ(p->Fields.LicenseFile, "license.rtf");
  EXPECT_EQ(p->Script.FileTypes.size(), 1u);
  EXPECT_EQ(p->Script.Finish.UninstallShortcut, 1);
  EXPECT_EQ(p->Script.DataFiles.DataFileNames.back(), "UnPentaro.exe");
}

}  // namespace
}  // namespace vantrell::vpack
