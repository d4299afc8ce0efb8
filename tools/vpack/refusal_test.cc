// Everything the engine could not read is refused, with a message naming the manifest entry.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/util/exceptions.h"
#include "tools/vpack/test_support.h"

namespace vantrell::vpack {
namespace {

using testing::BasicManifest;
using testing::MakeBasicFiles;
using testing::Workspace;

std::string ManyComponents(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "[[component]]\nname = \"c" + std::to_string(i) + "\"\n";
  return out;
}

std::string ManyFiles(int count) {
  std::string out = "[[component.folder]]\npath = \"%APPFOLDER%\\\\many\"\nfile = [";
  for (int i = 0; i < count; ++i) out += "{source=\"app.txt\",name=\"f" + std::to_string(i) + "\"},";
  return out + "]\n";
}

std::string ManyShortcuts(int count) {
  std::string out = "shortcut = [";
  for (int i = 0; i < count; ++i) out += "{target=\"app.txt\",name=\"s" + std::to_string(i) + "\"},";
  return out + "]";
}

// The basic manifest with `line` among the component's own keys.
std::string WithComponentKey(const std::string& line) {
  std::string m = BasicManifest();
  return m.replace(m.find("name = \"Program\"\n"), 17, "name = \"Program\"\n" + line);
}

std::string Folder(const std::string& body) { return "[[component.folder]]\npath = \"%APPMENU%\"\n" + body + "\n"; }

struct Refusal {
  const char* name;
  std::string manifest;
  std::string expected;  // part of the message
  BuildOptions options = {};
};

TEST(Refusals, EachNamesItsEntry) {
  setenv("VPACK_UNINSTALLER", "", 1);  // no default uninstaller stands in for the missing one
  const std::string long_name(256, 'n');
  const Refusal cases[] = {
      {"more than 255 components", BasicManifest(ManyComponents(255)), "256 components; the engine takes at most 255"},
      {"more than 65535 data files", BasicManifest(ManyFiles(65535)), "65537 data files; the engine numbers at most 65535"},
      {"unknown dependency", WithComponentKey("depends = [\"Nothing\"]\n"),
       "component 0 'Program': depends on 'Nothing', which is no component"},
      {"component name too long", BasicManifest("[[component]]\nname = \"" + long_name + "\"\n"),
       "the component name is 256 bytes long; its length byte holds at most 255"},
      {"shortcut name too long", BasicManifest(Folder("shortcut = [{target = \"app.txt\", name = \"" + long_name + "\"}]")),
       "shortcut '" + long_name + "': the shortcut name is 256 bytes long"},
      {"shortcut arguments too long",
       BasicManifest(Folder("shortcut = [{target = \"app.txt\", arguments = \"" + long_name + "\"}]")),
       "the shortcut arguments is 256 bytes long"},
      {"address too long", BasicManifest(Folder("url = [{url = \"" + long_name + "\", name = \"Web\"}]")),
       "internet shortcut 'Web': the address is 256 bytes long"},
      {"font name too long",
       BasicManifest("[background]\ntop_font = { name = \"" + std::string(32, 'f') + "\" }\n"),
       "is 32 bytes long; its length byte holds at most 31"},
      {"folder name of 254 bytes",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\" + std::string(254, 'd') + "\"\nfile = [\"app.txt\"]\n"),
       "bytes long; the engine takes at most 253"},
      {"form feed in a header field",
       "[product]\nname = \"De\\fmo\"\nrelease_date = 2024-05-01\n" + BasicManifest().substr(BasicManifest().find("[folders]")),
       "[product]: the product name holds a form feed"},
      {"form feed in a file type", BasicManifest("[[file_type]]\nextension = \".x\"\ndescription = \"a\\fb\"\n"),
       "file type '.x': the description holds a form feed"},
      {"control byte in a registry name",
       BasicManifest("[[registry]]\nroot = \"HKCU\"\nkey = \"Software\"\nvalue = [{name = \"a\\tb\", dword = 1}]\n"),
       "value 'a\tb': the value name holds a byte below 0x20 or 0xFF"},
      {"0xFF in a registry text",
       BasicManifest("[[registry]]\nroot = \"HKCU\"\nkey = \"Software\"\nvalue = [{name = \"a\", string = \"\\u00ff\"}]\n"),
       "the text holds a byte below 0x20 or 0xFF"},
      {"file name with a backslash",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"a\\\\b\"}]\n"),
       "file 'app.txt': the file name 'a\\b' cannot be used: it holds a path separator"},
      {"file name with a slash",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"a/b\"}]\n"),
       "cannot be used: it holds a path separator '/'"},
      {"file name with a colon",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"c:x\"}]\n"),
       "cannot be used: it holds ':'"},
      {"file name ..",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"..\"}]\n"),
       "cannot be used: it is '..'"},
      {"file name of a device", BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"aux.txt\"}]\n"),
       "the file name 'aux.txt' cannot be used: it is the name of a device"},
      {"printer port with an extension", BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"LPT1.log\"}]\n"),
       "the file name 'LPT1.log' cannot be used: it is the name of a device"},
      {"readme stored as a device", BasicManifest("[files]\nreadme = {source = \"app.txt\", name = \"CON\"}\n"),
       "readme: the file name 'CON' cannot be used: it is the name of a device"},
      {"folder of a device", BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\CON\"\nfile = [\"app.txt\"]\n"),
       "the folder name 'CON' cannot be used: it is the name of a device"},
      {"names alike but for an accented letter's case",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"\u00c4.txt\"}, "
                     "{source = \"app.txt\", name = \"\u00e4.txt\"}]\n"),
       "the folder already holds a file named"},
      {"file name ending in a point and a blank",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"x. \"}]\n"),
       "the file name 'x. ' cannot be used: it ends with a blank or a point, which Windows drops"},
      {"folder ending in a point", BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\bin.\"\nfile = [\"app.txt\"]\n"),
       "the folder name 'bin.' cannot be used: it ends with a blank or a point"},
      {"a file over the uninstaller",
       BasicManifest("[[component.folder]]\npath = \"%windows%\"\nfile = [{source = \"app.txt\", name = \"unpentaro.exe\"}]\n"),
       "would replace the engine's own uninstaller"},
      {"a file over the log",
       BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [{source = \"app.txt\", name = \"Pentaro.LOG\"}]\n"),
       "would replace the engine's own installation log"},
      {"more items than the engine takes", BasicManifest(Folder(ManyShortcuts(262141))),
       "files, shortcuts and internet shortcuts; the engine takes at most 262140"},
      {"folder ..", BasicManifest("[[component.folder]]\npath = \"%APPFOLDER%\\\\..\\\\x\"\nfile = [\"app.txt\"]\n"),
       "the folder name '..' cannot be used"},
      {"header and script beyond volume 1", BasicManifest(), "more than the volume size of 300; the engine reads them from volume 1",
       BuildOptions{.VolumeSize = 300}},
      {"package over the limit", BasicManifest(), "larger than 200 bytes, more than the engine can address",
       BuildOptions{.MaxPackageSize = 200}},
      {"missing uninstaller", BasicManifest().replace(BasicManifest().find("uninstaller ="), 13, "#"),
       "the uninstaller is missing"},
      {"folder without variable", BasicManifest("[[component.folder]]\npath = \"C:\\\\Demo\"\n"),
       "folder 'C:\\Demo': the folder path must begin with a folder variable"},
      {"unknown target", BasicManifest(Folder("shortcut = [{target = \"nothing.exe\"}]")),
       "the shortcut's target 'nothing.exe' names no file of the package"},
      {"unknown key", WithComponentKey("optinal = true\n"), "manifest.toml:16: component 0 'Program': unknown key 'optinal'"},
      {"character outside the code page",
       "[product]\nname = \"\\u4e2d\"\nrelease_date = 2024-05-01\n" + BasicManifest().substr(BasicManifest().find("[folders]")),
       "'name' holds a character that the Windows-1252 code page lacks"},
  };
  for (const Refusal& c : cases) {
    Workspace w;
    MakeBasicFiles(w);
    try {
      w.Build(c.manifest, c.options);
      ADD_FAILURE() << c.name << ": built";
    } catch (const ManifestError& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ":\n" << e.what();
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.name << ":\n" << e.what();
    }
    // Nothing is left behind by a refused build.
    EXPECT_FALSE(std::filesystem::exists(w.Path("package.pkg"))) << c.name;
  }
}

TEST(Refusals, AllProblemsAreListedAtOnce) {
  Workspace w;
  MakeBasicFiles(w);
  try {
    w.Build(WithComponentKey("depends = [\"A\", \"B\"]\n"));
    FAIL();
  } catch (const ManifestError& e) {
    EXPECT_EQ(e.Problems().size(), 2u);
    EXPECT_NE(e.Problems()[0].find("manifest.toml: component 0"), std::string::npos) << e.Problems()[0];
  }
}

TEST(Refusals, ParseErrorsGiveTheLine) {
  Workspace w;
  try {
    w.Load("[product]\nname = \"x\"\nrelease_date = 2024-13-01\n");
    FAIL();
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("manifest.toml:3"), std::string::npos) << e.what();
  }
  try {
    w.Load("[product]\nname = 5\n");
    FAIL();
  } catch (const ManifestError& e) {
    EXPECT_NE(std::string(e.what()).find("manifest.toml:2: [product]: 'name' must be a text"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace vantrell::vpack
