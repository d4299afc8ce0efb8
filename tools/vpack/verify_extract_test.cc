// verify on damaged packages and extract with hostile names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include <zlib.h>

#include "core/package/package_writer.h"
#include "core/script/setup_script.h"
#include "core/util/exceptions.h"
#include "tools/vpack/extract.h"
#include "tools/vpack/inspect.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/test_support.h"
#include "tools/vpack/verify.h"

namespace fs = std::filesystem;

namespace vantrell::vpack {
namespace {

using testing::BasicManifest;
using testing::MakeBasicFiles;
using testing::SampleBytes;
using testing::Workspace;

std::string WithData() {
  return BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\data\"\nfile = [\"data.bin\"]\n");
}

void Poke(const std::string& path, uint64_t offset, char value) {
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(static_cast<std::streamoff>(offset));
  f.put(value);
}

std::string Faults(const VerifyReport& r) {
  std::string text;
  for (const std::string& f : r.Faults) text += f + "\n";
  return text;
}

TEST(Verify, SoundPackage) {
  Workspace w;
  MakeBasicFiles(w);
  w.Write("data.bin", SampleBytes(50000, 1, true));
  w.Build(WithData(), {.VolumeSize = 8192});
  VerifyReport r = VerifyPackage(w.Path("package.pkg"));
  EXPECT_TRUE(r.Faults.empty()) << Faults(r);
  EXPECT_EQ(r.DataFiles, 3u);
  EXPECT_EQ(r.Bytes, 50000u + 17 + 23);
}

TEST(Verify, DamagedPackagesNameEachFault) {
  struct Case {
    const char* name;
    std::function<void(const Workspace&, const BuildResult&)> damage;
    std::string expected;
  } cases[] = {
      {"flipped byte in an entry",
       [](const Workspace&, const BuildResult& r) {
         const BuiltDataFile& f = r.DataFiles[1];
         Poke(r.Volumes[0], static_cast<uint64_t>(f.Position) + 4 + 300, 'X');
       },
       "data file 1 (data.bin)"},
      {"truncated last volume",
       [](const Workspace&, const BuildResult& r) {
         fs::resize_file(r.Volumes.back(), fs::file_size(r.Volumes.back()) / 2);
       },
       "data file 2 (UnPentaro.exe) cannot be read"},
      {"missing volume", [](const Workspace&, const BuildResult& r) { fs::remove(r.Volumes[2]); },
       "is missing"},
  };
  for (const Case& c : cases) {
    Workspace w;
    MakeBasicFiles(w);
    w.Write("data.bin", SampleBytes(50000, 2, false));
    BuildResult r = w.Build(WithData(), {.VolumeSize = 16384});
    c.damage(w, r);
    VerifyReport report = VerifyPackage(w.Path("package.pkg"));
    EXPECT_FALSE(report.Faults.empty()) << c.name;
    EXPECT_NE(Faults(report).find(c.expected), std::string::npos) << c.name << ":\n" << Faults(report);
  }
}

// A package written section by section, so that it may hold what vpack itself refuses.
struct HandMade {
  std::vector<std::string> names;  // data file names after the header files
  std::vector<std::string> contents;
  uint8_t dependency = 0;
  uint16_t file_item = 0;
  std::string header_icon;  // name of an icon header file, or empty
  std::string header_bytes = "icon bytes";  // its content; the script states "icon bytes"
  std::map<size_t, uint32_t> stated_sizes;  // data file index -> the size the script states instead
  std::map<size_t, size_t> damaged_at;      // data file index -> offset of a flipped byte in its entry
};

std::string WriteHandMade(const Workspace& w, const HandMade& h) {
  HeaderBlocksImage blocks;
  std::string messages;
  for (int i = 0; i < 75; ++i) messages += "m\r\n";
  blocks.messages_text = messages;
  HeaderFields fields;
  fields.ProductName = "Hand";
  fields.IconFile = h.header_icon;
  blocks.header_script = EncodeHeaderScript(fields, false);
  std::string head = EncodePackageHead(0) + EncodeHeaderBlocks(blocks);
  if (!h.header_icon.empty()) head += EncodeBlock(h.header_bytes);
  SetupScript s;
  TComponentData c;
  c.Name = "C";
  c.Dependencies = {h.dependency};
  c.RootFolder = std::make_unique<TComponentFolder>();
  auto top = std::make_unique<TComponentFolder>();
  top->FolderName = "%APPFOLDER%";
  FolderItem item;
  item.Kind = FolderItemKind::File;
  item.DataFile = h.file_item;
  top->Contents = EncodeFolderContents({item});
  c.RootFolder->Children.push_back({"", std::move(top)});
  s.Components.push_back(std::move(c));
  size_t header_count = h.header_icon.empty() ? 0 : 1;
  size_t n = header_count + h.names.size();
  TDataFiles& d = s.DataFiles;
  d.DataFileNames = h.names;
  d.DataFilePositions.assign(n, kNoEntry);
  d.DataFileDates.assign(n, 0);
  d.DataFileVersions.assign(n, {});
  d.DataFileSizes.assign(n, 0);
  d.DataFileCrcs.assign(n, 0);
  auto block = [](const std::string& t) { return EncodeBlock(t); };
  EncodedScript script = EncodeSetupScript(s, block);
  const std::string& before = script.BeforeArrays;
  uint64_t position = head.size() + before.size() + script.Arrays.size() + script.AfterArrays.size();
  std::string entries;
  for (size_t i = 0; i < h.names.size(); ++i) {
    d.DataFilePositions[header_count + i] = static_cast<int32_t>(position + entries.size());
    d.DataFileSizes[header_count + i] = static_cast<uint32_t>(h.contents[i].size());
    d.DataFileCrcs[header_count + i] = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(h.contents[i].data()), static_cast<uInt>(h.contents[i].size())));
    std::string entry = EncodeEntry(CompressZlib(h.contents[i]));
    if (auto it = h.damaged_at.find(header_count + i); it != h.damaged_at.end()) entry[4 + it->second] ^= 0x55;
    entries += entry;
  }
  for (const auto& [index, size] : h.stated_sizes) d.DataFileSizes[index] = size;
  if (header_count) {
    d.DataFileSizes[0] = 10;
    d.DataFileCrcs[0] = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>("icon bytes"), 10));
  }
  std::string bytes = head + before + EncodeDataFileArrays(d) + script.AfterArrays + entries;
  return w.Write("hand.pkg", bytes);
}

TEST(Verify, IndexOutOfRange) {
  Workspace w;
  HandMade h;
  h.names = {"a.txt", "UnPentaro.exe"};
  h.contents = {"a", "u"};
  h.dependency = 4;
  h.file_item = 9;
  VerifyReport r = VerifyPackage(WriteHandMade(w, h));
  EXPECT_NE(Faults(r).find("component 0 depends on component 4, but the package has 1"), std::string::npos) << Faults(r);
  EXPECT_NE(Faults(r).find("the file is data file 9, but the package has 2"), std::string::npos) << Faults(r);
}

TEST(Verify, NamesTheEngineRefusesAreFaults) {
  struct Case {
    const char* name;
    std::string header_icon;
    std::string data_file;
    std::string expected;  // "" : sound
  } cases[] = {
      {"plain names", "setup.ico", "notes..txt", ""},
      {"device name", "", "aux.txt", "data file 0 is named \"aux.txt\", which cannot be used: it is the name of a device"},
      {"printer port", "", "LPT1.log", "it is the name of a device"},
      {"climbing name", "", "..\\evil.dll", "it holds a path separator"},
      {"header file of a device", "CON", "a.txt", "data file 0 (CON): The file name \"CON\" cannot be used"},
      {"header file climbing", "..", "a.txt", "data file 0 (..): The file name \"..\" cannot be used"},
      {"controls are escaped", "", "\x1B[2J..\\x", "is named \"\\x1B[2J..\\x\""},
  };
  for (const Case& c : cases) {
    Workspace w;
    HandMade h;
    h.header_icon = c.header_icon;
    h.names = {c.data_file, "UnPentaro.exe"};
    h.contents = {"a", "u"};
    h.file_item = static_cast<uint16_t>(c.header_icon.empty() ? 0 : 1);
    VerifyReport r = VerifyPackage(WriteHandMade(w, h));
    if (c.expected.empty()) {
      EXPECT_TRUE(r.Faults.empty()) << c.name << ":\n" << Faults(r);
      continue;
    }
    EXPECT_NE(Faults(r).find(c.expected), std::string::npos) << c.name << ":\n" << Faults(r);
    EXPECT_EQ(Faults(r).find('\x1B'), std::string::npos) << c.name;
  }
}

TEST(Verify, AHeaderFileIsInflatedOnlyUpToItsStatedSize) {
  Workspace w;
  HandMade h;
  h.header_icon = "setup.ico";
  h.header_bytes = std::string(64 << 20, 'i');  // 64 MiB in a block of some 64 KiB
  h.names = {"a.txt", "UnPentaro.exe"};
  h.contents = {"a", "u"};
  h.file_item = 1;
  std::string package = WriteHandMade(w, h);
  VerifyReport r = VerifyPackage(package);
  EXPECT_NE(Faults(r).find("data file 0 (setup.ico) cannot be read: it inflates to more than the 10 bytes"),
            std::string::npos)
      << Faults(r);
  EXPECT_EQ(r.Bytes, 2u);
  EXPECT_THROW(ExtractPackage(package, w.Path("out")), EPackageDamaged);
  EXPECT_FALSE(fs::exists(w.Path("out")));
}

TEST(Inspect, PackageTextsAreShownWithTheirControlsEscaped) {
  Workspace w;
  HandMade h;
  h.names = {"\x1B]0;owned\x07.txt", "UnPentaro.exe"};
  h.contents = {"a", "u"};
  std::unique_ptr<OpenedPackage> p = OpenPackage(WriteHandMade(w, h));
  std::string text = InspectText(*p);
  EXPECT_NE(text.find("\\x1B]0;owned\\x07.txt"), std::string::npos) << text;
  for (char c : text) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << int(c);
}

TEST(Extract, HostileNamesStayInsideTheFolder) {
  Workspace w;
  HandMade h;
  h.header_icon = "..";
  h.names = {"../../escape.txt", "/etc/passwd", "C:\\Windows\\x.dll", "sub/dir/f.txt", "con.txt", "..", ".",
             "a.txt", "A.TXT", "trail. ", "UnPentaro.exe"};
  for (size_t i = 0; i < h.names.size(); ++i) h.contents.push_back("content " + std::to_string(i));
  std::string package = WriteHandMade(w, h);
  fs::create_directories(w.Path("out"));
  // A link that was there before must be replaced, not written through.
  fs::create_symlink(w.Path("victim.txt"), w.Path("out/UnPentaro.exe"));
  std::vector<ExtractedFile> files = ExtractPackage(package, w.Path("out"));
  ASSERT_EQ(files.size(), h.names.size() + 1);
  std::set<std::string> seen;
  for (const ExtractedFile& f : files) {
    fs::path p = fs::path(f.Path);
    EXPECT_EQ(p.parent_path(), fs::path(w.Path("out"))) << f.Name;
    EXPECT_TRUE(fs::is_regular_file(p)) << f.Name;
    EXPECT_TRUE(seen.insert(p.filename().string()).second) << f.Name;
  }
  EXPECT_FALSE(fs::exists(w.Path("victim.txt")));
  EXPECT_FALSE(fs::exists(w.Path("escape.txt")));
  EXPECT_EQ(w.Read("out/.._.._escape.txt"), "content 0");
  EXPECT_EQ(w.Read("out/_con.txt"), "content 4");
  EXPECT_EQ(w.Read("out/a.txt"), "content 7");
  EXPECT_EQ(w.Read("out/A (2).TXT"), "content 8");
  EXPECT_EQ(w.Read("out/data file 0"), "icon bytes");
}

TEST(Extract, AFailedExtractNamesTheDataFileAndLeavesNothing) {
  const std::string big(4 << 20, '\0');  // 4 MiB that deflate to a few kilobytes
  struct Case {
    const char* name;
    std::function<void(HandMade&)> damage;
    std::string expected;
  } cases[] = {
      {"an entry inflating beyond its stated size", [&](HandMade& h) { h.contents[1] = big; h.stated_sizes[1] = 100; },
       "data file 1 (b.bin) cannot be read: it inflates to more than the 100 bytes the script states"},
      {"an entry shorter than its stated size", [](HandMade& h) { h.stated_sizes[1] = 5000; },
       "data file 1 (b.bin) holds 8 bytes, but the script says 5000"},
      {"damaged compressed data", [&](HandMade& h) { h.contents[1] = std::string(20000, 'x') + big.substr(0, 5000); h.damaged_at[1] = 8; },
       "data file 1 (b.bin) cannot be read: its compressed data is damaged"},
  };
  for (const Case& c : cases) {
    Workspace w;
    HandMade h;
    h.names = {"a.txt", "b.bin", "c.txt", "UnPentaro.exe"};
    h.contents = {"content a", "b-bytes!", "content c", "u"};
    c.damage(h);
    std::string package = WriteHandMade(w, h);
    uint64_t most = 0;
    ExtractOptions options;
    options.Progress = [&](uint64_t done, uint64_t) { most = std::max(most, done); };
    try {
      ExtractPackage(package, w.Path("out"), options);
      ADD_FAILURE() << c.name << ": extracted";
    } catch (const EPackageDamaged& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ": " << e.what();
    }
    EXPECT_LE(most, 9u + 100u + 5000u) << c.name;
    EXPECT_FALSE(fs::exists(w.Path("out"))) << c.name;
  }
}

TEST(Extract, ErrorsNameThePackageAndKeepAFolderThatWasThere) {
  Workspace w;
  fs::create_directories(w.Path("out"));
  w.Write("out/mine.txt", "mine");
  try {
    ExtractPackage(w.Path("missing.pkg"), w.Path("out"));
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("missing.pkg: File not found"), std::string::npos) << e.what();
  }
  HandMade h;
  h.names = {"a.txt", "UnPentaro.exe"};
  h.contents = {"content a", "u"};
  h.stated_sizes[0] = 1;
  EXPECT_THROW(ExtractPackage(WriteHandMade(w, h), w.Path("out")), EPackageDamaged);
  EXPECT_EQ(w.Read("out/mine.txt"), "mine");
  EXPECT_FALSE(fs::exists(w.Path("out/a.txt")));
}

TEST(Extract, LinksAtTheDestinationAreReplacedNotWrittenThrough) {
  Workspace w;
  HandMade h;
  h.names = {"a.txt", "UnPentaro.exe"};
  h.contents = {"content a", "u"};
  std::string package = WriteHandMade(w, h);
  w.Write("victim.txt", "victim");
  w.Write("other.txt", "other");
  fs::create_directories(w.Path("out"));
  fs::create_hard_link(w.Path("victim.txt"), w.Path("out/a.txt"));
  fs::create_symlink(w.Path("other.txt"), w.Path("out/UnPentaro.exe"));
  ExtractPackage(package, w.Path("out"));
  EXPECT_EQ(w.Read("victim.txt"), "victim");
  EXPECT_EQ(w.Read("other.txt"), "other");
  EXPECT_EQ(w.Read("out/a.txt"), "content a");
  EXPECT_FALSE(fs::is_symlink(w.Path("out/UnPentaro.exe")));
}

TEST(Extract, NamesTooLongForTheFileSystemAreShortenedAndStayUnique) {
  Workspace w;
  HandMade h;
  // 204 characters of Windows-1252, 408 bytes of UTF-8.
  const std::string long_name = std::string(200, '\xE4') + ".txt";
  h.names = {long_name, long_name.substr(0, 150) + "\xC4" + long_name.substr(151), "UnPentaro.exe"};
  h.contents = {"first", "second", "u"};
  std::vector<std::string> warnings;
  ExtractOptions options;
  options.Warning = [&](const std::string& text) { warnings.push_back(text); };
  std::vector<ExtractedFile> files = ExtractPackage(WriteHandMade(w, h), w.Path("out"), options);
  ASSERT_EQ(files.size(), 3u);
  std::string first = fs::path(files[0].Path).filename().string();
  std::string second = fs::path(files[1].Path).filename().string();
  EXPECT_LE(first.size(), kMaxFileNameBytes);
  EXPECT_LE(second.size(), kMaxFileNameBytes);
  EXPECT_NE(first, second);
  EXPECT_TRUE(first.ends_with(".txt")) << first;
  EXPECT_TRUE(second.ends_with(" (2).txt")) << second;
  EXPECT_EQ(w.Read("out/" + first), "first");
  EXPECT_EQ(w.Read("out/" + second), "second");
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("data file 0"), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("too long"), std::string::npos) << warnings[0];
}

TEST(Extract, SafeNames) {
  struct Case {
    const char* name;
    const char* safe;
  } cases[] = {
      {"readme.txt", "readme.txt"}, {"a\\b", "a_b"},       {"a/b", "a_b"},         {"c:x", "c_x"},
      {"..", "data file 7"},        {"", "data file 7"},   {"NUL", "_NUL"},        {"com1.log", "_com1.log"},
      {"x?.txt", "x_.txt"},         {"tab\there", "tab_here"}, {"end. . ", "end"}, {"console.txt", "console.txt"},
  };
  for (const Case& c : cases) {
    std::set<std::string> used;
    EXPECT_EQ(SafeFileName(c.name, 7, used), c.safe) << c.name;
  }
  std::set<std::string> used;
  EXPECT_EQ(SafeFileName("\xC4.txt", 0, used), "\xC4.txt");
  EXPECT_EQ(SafeFileName("\xE4.txt", 1, used), "\xE4 (2).txt");  // Ä and ä collide on Windows
  EXPECT_EQ(SafeFileName("Data.bin", 0, used), "Data.bin");
  EXPECT_EQ(SafeFileName("data.BIN", 1, used), "data (2).BIN");
  EXPECT_EQ(SafeFileName("DATA.bin", 2, used), "DATA (3).bin");
}

TEST(Extract, WritesEveryDataFileWithItsBytes) {
  Workspace w;
  MakeBasicFiles(w);
  std::string data = SampleBytes(200000, 3, true);
  w.Write("data.bin", data);
  w.Write("readme.txt", "read me");
  std::string manifest = WithData() + "[files]\nreadme = \"readme.txt\"\n";
  w.Build(manifest, {.VolumeSize = 10000});
  std::vector<ExtractedFile> files = ExtractPackage(w.Path("package.pkg"), w.Path("out"), {.CheckCrc = true});
  ASSERT_EQ(files.size(), 4u);
  EXPECT_EQ(w.Read("out/readme.txt"), "read me");
  EXPECT_EQ(w.Read("out/data.bin"), data);
  EXPECT_EQ(w.Read("out/UnPentaro.exe"), "MZ uninstaller stand-in");
}

// A package of many entries of mixed sizes over volumes of 64 KiB, so that entries cross volume
// boundaries and several threads have work at once.
BuildResult BuildMany(const Workspace& w) {
  MakeBasicFiles(w);
  for (unsigned i = 0; i < 30; ++i)
    w.Write("many/f" + std::to_string(10 + i) + ".bin", SampleBytes(i % 5 == 0 ? 90000 + i : 300 * i + 1, i, i % 2));
  std::string manifest = BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\many\"\ntree = \"many\"\n");
  return w.Build(manifest, {.VolumeSize = 65536});
}

size_t IndexOf(const BuildResult& r, const std::string& name) {
  for (size_t i = 0; i < r.DataFiles.size(); ++i)
    if (r.DataFiles[i].Name == name) return i;
  ADD_FAILURE() << name;
  return 0;
}

// Offset of the middle of data file `name`'s compressed bytes, as volume file and offset.
std::pair<std::string, uint64_t> MiddleOf(const BuildResult& r, const std::string& name) {
  const BuiltDataFile& f = r.DataFiles[IndexOf(r, name)];
  uint64_t global = static_cast<uint64_t>(f.Position) + 4 + 200;
  return {r.Volumes[global / 65536], global % 65536};
}

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Everything an extract leaves: its answer or error, its warnings and the folder's files.
std::string ExtractOutcome(const std::string& package, const std::string& out, int threads) {
  std::string outcome;
  ExtractOptions options;
  options.Threads = threads;
  options.CheckCrc = true;
  options.Warning = [&](const std::string& text) { outcome += "warning: " + text + "\n"; };
  try {
    for (const ExtractedFile& f : ExtractPackage(package, out, options))
      outcome += std::to_string(f.Index) + " " + f.Name + " " + fs::path(f.Path).filename().string() + "\n";
  } catch (const Exception& e) {
    outcome += std::string(dynamic_cast<const EPackageDamaged*>(&e) ? "damaged: " : "error: ") + e.what() + "\n";
  }
  std::map<std::string, std::string> files;
  if (fs::exists(out))
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(out)) {
      std::string content = fs::is_directory(e.path()) ? "(folder)" : ReadAll(e.path());
      files[fs::relative(e.path(), out).string()] = std::to_string(content.size()) + ":" + std::to_string(crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
    }
  for (const auto& [name, content] : files) outcome += name + " = " + content + "\n";
  return outcome;
}

TEST(Extract, AnyNumberOfThreadsGivesTheSameFilesAndTheSameFirstError) {
  struct Case {
    const char* name;
    // Damages the package (the same way each time) or prepares the workspace's folder `out`;
    // returns what the error must say ("": none).
    std::function<std::string(const Workspace&, const BuildResult&, const std::string& out)> prepare;
  } cases[] = {
      {"sound", [](const Workspace&, const BuildResult&, const std::string&) { return std::string(); }},
      {"a damaged entry in the middle, a file of a later name already there",
       [](const Workspace& w, const BuildResult& r, const std::string& out) {
         auto [volume, offset] = MiddleOf(r, "f20.bin");
         Poke(volume, offset, 'X');
         Poke(volume, offset + 1, 'Y');
         w.Write(out + "/f33.bin", "mine");
         return "data file " + std::to_string(IndexOf(r, "f20.bin")) + " (f20.bin) cannot be read";
       }},
      {"a folder where a file in the middle goes",
       [](const Workspace& w, const BuildResult& r, const std::string& out) {
         fs::create_directories(w.Path(out + "/f25.bin/inside"));
         return "data file " + std::to_string(IndexOf(r, "f25.bin")) + " (f25.bin): Cannot create";
       }},
      {"two damaged entries: the first is reported",
       [](const Workspace&, const BuildResult& r, const std::string&) {
         for (const char* name : {"f35.bin", "f15.bin"}) {
           auto [volume, offset] = MiddleOf(r, name);
           Poke(volume, offset, 'Q');
           Poke(volume, offset + 7, 'Q');
         }
         return "data file " + std::to_string(IndexOf(r, "f15.bin")) + " (f15.bin)";
       }},
      {"a missing last volume",
       [](const Workspace&, const BuildResult& r, const std::string&) {
         fs::remove(r.Volumes.back());
         return std::string("is missing");
       }},
  };
  for (const Case& c : cases) {
    Workspace w;
    BuildResult r = BuildMany(w);
    std::string first;
    for (int threads : {1, 2, 4}) {
      std::string out = "out" + std::to_string(threads);
      std::string expected = c.prepare(w, r, out);
      if (threads == 1) {
        first = ExtractOutcome(w.Path("package.pkg"), w.Path(out), threads);
        if (expected.empty()) {
          EXPECT_EQ(first.find("error"), std::string::npos) << c.name << ":\n" << first;
          EXPECT_EQ(first.find("damaged"), std::string::npos) << c.name << ":\n" << first;
        } else {
          EXPECT_NE(first.find(expected), std::string::npos) << c.name << ":\n" << first;
        }
        EXPECT_EQ(first.find(".vpack-partial"), std::string::npos) << c.name << ":\n" << first;
        continue;
      }
      std::string outcome = ExtractOutcome(w.Path("package.pkg"), w.Path(out), threads);
      // The folders differ only in their names, which the messages hold.
      std::string same = first;
      for (size_t at; (at = same.find("out1")) != std::string::npos;) same.replace(at, 4, "out" + std::to_string(threads));
      EXPECT_EQ(outcome, same) << c.name << ", " << threads << " threads";
    }
  }
}

TEST(Verify, AnyNumberOfThreadsGivesTheSameReport) {
  struct Case {
    const char* name;
    std::function<void(const BuildResult&)> damage;
  } cases[] = {
      {"sound", [](const BuildResult&) {}},
      {"damaged entries at two places",
       [](const BuildResult& r) {
         for (const char* name : {"f20.bin", "f31.bin"}) {
           auto [volume, offset] = MiddleOf(r, name);
           Poke(volume, offset, 'Z');
           Poke(volume, offset + 3, 'Z');
         }
       }},
      {"a truncated last volume", [](const BuildResult& r) { fs::resize_file(r.Volumes.back(), 100); }},
      {"a missing volume in the middle", [](const BuildResult& r) { fs::remove(r.Volumes[r.Volumes.size() / 2]); }},
  };
  for (const Case& c : cases) {
    Workspace w;
    BuildResult r = BuildMany(w);
    c.damage(r);
    VerifyReport one = VerifyPackage(w.Path("package.pkg"), nullptr, 1);
    EXPECT_EQ(one.Faults.empty(), std::string(c.name) == "sound") << c.name << ":\n" << Faults(one);
    for (int threads : {2, 4}) {
      uint64_t last = 0;
      VerifyReport report = VerifyPackage(w.Path("package.pkg"), [&](uint64_t done, uint64_t) {
        EXPECT_GE(done, last);
        last = done;
      }, threads);
      EXPECT_EQ(report.Faults, one.Faults) << c.name << ", " << threads << " threads";
      EXPECT_EQ(report.Bytes, one.Bytes) << c.name;
      EXPECT_EQ(report.DataFiles, one.DataFiles) << c.name;
    }
  }
}

}  // namespace
}  // namespace vantrell::vpack
