// Preparation of a package at the format's limits: 255 components, 65,535 data files and deep
// folder trees, read from a package file through the package reader, checked, expanded and turned
// into the component tree; and the same for a tenth of it, to show that the time grows linearly.
//
//   script_bench [runs = 50] [work dir = /tmp]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/folders/folder_variables.h"
#include "core/folders/special_folders.h"
#include "core/package/package.h"
#include "core/package/package_writer.h"
#include "core/package/volume_io.h"
#include "core/script/component_tree.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"

using namespace vantrell;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kHeaderFiles = 2;
constexpr int kFolderDepth = 60;      // levels below each top-level folder
constexpr int kFilesPerFolder = 8;

struct Shape {
  int components;
  int data_files;  // n, the header files and the uninstaller included
};

std::string Block(const std::string& text) { return EncodeBlock(text, 6); }

// One chain of `depth` nested folders below `top`, each holding up to kFilesPerFolder file items
// from `next` on, the deepest also a shortcut and an internet shortcut.
void AddChain(TComponentFolder& top, int depth, int& next, int last) {
  TComponentFolder* folder = &top;
  for (int level = 0; level < depth && next < last; ++level) {
    auto child = std::make_unique<TComponentFolder>();
    child->FolderName = "level" + std::to_string(level);
    std::vector<FolderItem> items;
    for (int i = 0; i < kFilesPerFolder && next < last; ++i) {
      FolderItem file;
      file.Kind = FolderItemKind::File;
      file.DataFile = static_cast<uint16_t>(next++);
      file.ReplaceMode = static_cast<uint8_t>(i & 3);
      items.push_back(file);
    }
    if (level == depth - 1 || next == last) {
      FolderItem link, url;
      link.Kind = FolderItemKind::Shortcut;
      link.DataFile = items.empty() ? 0 : items[0].DataFile;
      link.Name = "Program " + std::to_string(link.DataFile);
      url.Kind = FolderItemKind::Url;
      url.URL = "https://demo.example/" + std::to_string(link.DataFile);
      url.Name = "Web " + std::to_string(link.DataFile);
      items.push_back(link);
      items.push_back(url);
    }
    child->Contents = EncodeFolderContents(items);
    TComponentFolder* raw = child.get();
    folder->Children.push_back({"", std::move(child)});
    folder = raw;
  }
}

SetupScript MakeScript(const Shape& shape) {
  SetupScript s;
  const int n = shape.data_files;
  const int c_count = shape.components;
  for (int i = kHeaderFiles; i < n - 1; ++i)
    s.DataFiles.DataFileNames.push_back("file" + std::to_string(i) + ".dat");
  s.DataFiles.DataFileNames.push_back("UnPentaro.exe");
  s.DataFiles.DataFilePositions.assign(n, 0);
  s.DataFiles.DataFileDates.assign(n, 0x5A210000);
  s.DataFiles.DataFileVersions.resize(n);
  s.DataFiles.DataFileSizes.assign(n, 4096);
  s.DataFiles.DataFileCrcs.assign(n, 0x12345678);

  // The files of the script (all but the uninstaller) shared out evenly over the components.
  int next = kHeaderFiles;
  const int files = n - 1 - kHeaderFiles;
  std::string registry;
  for (int c = 0; c < c_count; ++c) {
    TComponentData d;
    d.Name = "Component " + std::to_string(c);
    d.Description = "Description of component " + std::to_string(c);
    d.Optional = c % 5 != 0;
    d.Selected = c % 3 == 0;
    // A chain against the pass order of the closure, and one more link further away.
    if (c + 1 < c_count) d.Dependencies.push_back(static_cast<uint8_t>(c + 1));
    d.Dependencies.push_back(static_cast<uint8_t>((c * 7) % c_count));
    d.RootFolder = std::make_unique<TComponentFolder>();
    auto top = std::make_unique<TComponentFolder>();
    top->FolderName = c % 4 == 3 ? "%DATA%\\C" + std::to_string(c) : "%APPFOLDER%\\C" + std::to_string(c);
    const int last = kHeaderFiles + static_cast<int>(static_cast<long long>(files) * (c + 1) / c_count);
    while (next < last) AddChain(*top, kFolderDepth, next, last);
    d.RootFolder->Children.push_back({"", std::move(top)});
    s.Components.push_back(std::move(d));

    registry += std::string(1, '\0') + "HKEY_CURRENT_USER" + '\x01' + "Software" + '\x01' + "Component" +
                std::to_string(c) + '\x02' + "Path" + '\x04' + "%APPFOLDER%\\C" + std::to_string(c) + '\x02' +
                "Count" + '\x05' + std::string("\x07\x00\x00\x00", 4) + '\xFF' + '\xFF' + '\xFF';
    TFileType type;
    type.Description = "Document " + std::to_string(c);
    type.Extension = ".d" + std::to_string(c);
    type.IconFile = static_cast<uint16_t>(kHeaderFiles + c);
    TFileTypeAction open;
    open.Verb = "Open";
    open.Program = type.IconFile;
    open.Parameters = "\"%1\"";
    type.Actions = {{"open", open}};
    s.FileTypes.push_back(type);
  }
  s.RegistryScript = registry;
  s.Finish = {kFlagRunAfterInstall, kHeaderFiles, "--first", kHeaderFiles, "/log", 1};
  return s;
}

// The package file: head, header blocks and the script; the entries are not needed to prepare.
void WritePackage(const std::string& path, const SetupScript& script) {
  HeaderBlocksImage image;
  for (int i = 0; i < 75; ++i) image.messages_text += "Message " + std::to_string(i) + "\r\n";
  EncodedScript e = EncodeSetupScript(script, Block);
  VolumeWriter writer(path, 0);
  writer.Write(EncodePackageHead(0) + EncodeHeaderBlocks(image) + e.BeforeArrays + e.Arrays + e.AfterArrays);
  writer.Finish();
}

struct Prepared {
  size_t nodes = 0;
  size_t required = 0;
};

// What the preparation does without the windows: folders, script sections in order, the check,
// the closure, the refreshed folder paths and the component tree.
Prepared Prepare(const std::string& path) {
  StdioVolumeHost host;
  Package package(host);
  package.Open(path);
  package.ReadHeaderBlocks();

  SystemFolders system;
  system.ProgramFilesFolder = "C:\\Program Files";
  system.WindowsFolder = "C:\\Windows";
  system.SystemFolder = "C:\\Windows\\System";
  SpecialFolders special;
  special.Add(kAppFolderKey, {"Application folder", "%PROGRAMFILES%\\Demo", false});
  special.Add(kAppMenuKey, {"Program menu", "%PROGRAMSMENU%\\Demo", false});
  AddInstallFolders(special, "%DATA%|Data folder|*%APPFOLDER%\\Data\\|");
  std::string system_folders_text = "%FONTS%*C:\\Windows\\Fonts";
  ExpandSpecialFolderPaths(special, system, system_folders_text);
  FolderExpander expand = [&](const std::string& name) {
    ExpandedPath e = ExpandFolderVariable(name, special, system, system_folders_text);
    return FolderExpansion{e.Text, e.Shared};
  };

  PackageScriptSource source(package);
  SetupScript s = ReadSetupScript(source, kHeaderFiles, expand);
  CheckScriptIndices(s);

  UpdateRequired(s.Components);
  RefreshFolderPaths(s.Components, expand);
  std::vector<ComponentTreeNode> tree = BuildComponentTree(s.Components, true);
  Prepared p;
  p.nodes = tree.size();
  for (const TComponentData& c : s.Components) p.required += c.Required;
  return p;
}

// The fastest of `runs` preparations, in seconds: other work on the machine only ever adds time.
double TimePreparation(const std::string& path, int runs, Prepared& result) {
  std::vector<double> times;
  for (int r = 0; r < runs; ++r) {
    auto start = Clock::now();
    result = Prepare(path);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  return *std::min_element(times.begin(), times.end());
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 50;
  std::string dir = argc > 2 ? argv[2] : "/tmp";
  if (runs < 1) runs = 1;
  const Shape full{255, 65535};
  const Shape tenth{(full.components + 9) / 10, (full.data_files + 9) / 10};

  struct Row {
    const char* label;
    Shape shape;
    double seconds = 0;
    long bytes = 0;
    Prepared result;
  } rows[] = {{"full package", full}, {"a tenth of it", tenth}};
  for (Row& row : rows) {
    std::string path = dir + "/script_bench_" + std::to_string(getpid()) + ".pkg";
    WritePackage(path, MakeScript(row.shape));
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
      std::fseek(f, 0, SEEK_END);
      row.bytes = std::ftell(f);
      std::fclose(f);
    }
    Prepare(path);  // warm the file cache and the allocator
    row.seconds = TimePreparation(path, runs, row.result);
    std::remove(path.c_str());
    std::printf("%-14s %3d components %6d data files  package %8ld bytes  preparation %8.2f ms  "
                "(%zu tree nodes, %zu required)\n",
                row.label, row.shape.components, row.shape.data_files, row.bytes, row.seconds * 1000,
                row.result.nodes, row.result.required);
  }
  double ratio = rows[0].seconds / (10 * rows[1].seconds);
  std::printf("full / (10 x tenth) = %.3f  (linear growth when <= 1.2: %s)\n", ratio,
              ratio <= 1.2 ? "yes" : "no");
  return 0;
}
