// Writes a few valid packages and an installation log into a corpus folder so the fuzzer starts
// from real structure, and with a second folder named, sound scripts for the script sections
// target there.
#include <cstdio>
#include <string>

#include "core/folders/special_folders.h"
#include "core/install/install_log.h"
#include "core/package/package_writer.h"
#include "core/script/setup_script.h"

namespace {

using namespace vantrell;

bool WriteSeed(const std::string& name, const std::string& bytes) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (!file) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
  return true;
}

// Two components (one needing the other), nested folders with every item kind, a registry
// script, a file type and both optional finishing parts; `header_files` header files first.
std::string ScriptSeed(int header_files) {
  SetupScript s;
  s.Components.resize(2);
  s.Components[0].Name = "Program";
  s.Components[0].Selected = true;
  s.Components[1].Name = "Extras";
  s.Components[1].Optional = true;
  s.Components[1].Dependencies = {0};
  const size_t n = static_cast<size_t>(header_files) + 3;
  s.DataFiles.DataFileNames = {"demo.exe", "demo.dll", "UnPentaro.exe"};
  s.DataFiles.DataFilePositions.assign(n, 1000);
  s.DataFiles.DataFileDates.assign(n, 0x5A210000);
  s.DataFiles.DataFileVersions.resize(n);
  s.DataFiles.DataFileSizes.assign(n, 100);
  s.DataFiles.DataFileCrcs.assign(n, 0x12345678);
  FolderItem file, link, url;
  file.Kind = FolderItemKind::File;
  file.DataFile = static_cast<uint16_t>(header_files);
  link.Kind = FolderItemKind::Shortcut;
  link.DataFile = file.DataFile;
  link.Name = "Demo";
  url.Kind = FolderItemKind::Url;
  url.URL = "https://demo.example";
  url.Name = "Web";
  for (TComponentData& c : s.Components) {
    c.RootFolder = std::make_unique<TComponentFolder>();
    auto top = std::make_unique<TComponentFolder>();
    top->FolderName = "%APPFOLDER%";
    auto sub = std::make_unique<TComponentFolder>();
    sub->FolderName = "bin";
    sub->Contents = EncodeFolderContents({file, link});
    top->Children.push_back({"", std::move(sub)});
    top->Contents = EncodeFolderContents({url});
    c.RootFolder->Children.push_back({"", std::move(top)});
  }
  s.RegistryScript = std::string("\x00HKEY_CURRENT_USER\x01Software\x02Path\x04%APPFOLDER%\x05\x01\x00\x00\x00\xFF\xFF", 51);
  TFileType type;
  type.Description = "Demo";
  type.Extension = ".dmo";
  type.IconFile = file.DataFile;
  TFileTypeAction open;
  open.Verb = "Open";
  open.Program = file.DataFile;
  open.Parameters = "%1";
  type.Actions = {{"open", open}};
  s.FileTypes = {type};
  s.Finish = {kFlagRunAfterInstall, file.DataFile, "-x", file.DataFile, "-y", 1};
  EncodedScript e = EncodeSetupScript(s, [](const std::string& text) { return EncodeBlock(text); });
  return std::string(1, static_cast<char>(header_files)) + e.BeforeArrays + e.Arrays + e.AfterArrays;
}

// The log of an installation with every section filled.
std::string LogSeed() {
  StringLogSink log;
  LogHeader header;
  header.ProductTitle = "Mirelda Demo 1.0";
  header.ReleaseDate = 36526;
  header.PublisherName = "Mirelda";
  header.ProductName = "Demo";
  header.ProductVersion = "1.0";
  header.UninstallerTexts = {"u59", "u60", "u61", "u62", "u63", "u64"};
  header.LogProgramLine = LogProgramLine("C:\\Program Files\\Demo\\log.exe", "/x");
  WriteLogHeader(log, header);
  SpecialFolders folders;
  folders.Add(kAppFolderKey, {"&Application folder", "C:\\Program Files\\Demo", false});
  folders.Add("%DATA%", {"Data", "C:\\Data\\", true});
  WriteLogFolders(log, folders);
  std::vector<TComponentData> components(2);
  components[0].Name = "Program";
  components[0].Selected = true;
  components[1].Name = "tools";
  components[1].Required = true;
  WriteLogComponents(log, components);
  for (const char* line : {"C:\\Program Files\\Demo\\demo.exe", "C:\\Windows\\UnPentaro.exe", "%%%",
                           "HKEY_CURRENT_USER\\Software\\Demo\tPath", "%%%", ".dmo", "", "Demo", "",
                           "C:\\Program Files\\Demo\\demo.exe,0", "open", "", "\"C:\\Demo\\demo.exe\" \"%1\"",
                           "print", "old", "new", "%", ".old", "", "", "", "", "%", "%%%"})
    log.WriteLine(line);
  return log.Text();
}

// A whole package: header blocks, a script with three data files and one entry
// per data file, preceded by the target's three bytes (volume count, volume size).
std::string PackageSeed(int variant, int32_t volume_size) {
  HeaderBlocksImage image;
  image.messages_text = "Caption %s\r\nOne\nTwo\r\n\r\nVolume %d\r\n";
  image.header_script = "Mirelda\fhttp://example.org\fProduct\f1.0\f36526\f";
  image.background_enabled = variant == 1;
  image.background_settings = std::string(95, '\x11');
  std::string head = EncodePackageHead(volume_size) + EncodeHeaderBlocks(image);
  SetupScript s;
  s.Components.resize(1);
  s.Components[0].Name = "Program";
  s.Components[0].RootFolder = std::make_unique<TComponentFolder>();
  auto top = std::make_unique<TComponentFolder>();
  top->FolderName = "%APPFOLDER%";
  FolderItem file;
  file.Kind = FolderItemKind::File;
  top->Contents = EncodeFolderContents({file});
  s.Components[0].RootFolder->Children.push_back({"", std::move(top)});
  // Noise, so that the entries cross volume boundaries.
  std::string noise(3000, '\0');
  uint32_t state = 12345;
  for (char& c : noise) c = static_cast<char>((state = state * 1103515245 + 12345) >> 24);
  const std::vector<std::string> contents = {noise, "second file", std::string(900, 'u')};
  s.DataFiles.DataFileNames = {"demo.exe", "notes..txt", "UnPentaro.exe"};
  const size_t n = contents.size();
  s.DataFiles.DataFilePositions.assign(n, 0);
  s.DataFiles.DataFileDates.assign(n, 0x5A210000);
  s.DataFiles.DataFileVersions.resize(n);
  s.DataFiles.DataFileSizes.assign(n, 0);
  s.DataFiles.DataFileCrcs.assign(n, 0);
  EncodedScript e = EncodeSetupScript(s, [](const std::string& text) { return EncodeBlock(text); });
  std::string package = head + e.BeforeArrays + e.Arrays + e.AfterArrays;
  for (size_t i = 0; i < n; ++i) {
    uint32_t start = EntryStart(static_cast<uint32_t>(package.size()), volume_size);
    package.resize(start, '\0');
    s.DataFiles.DataFilePositions[i] = static_cast<int32_t>(start);
    s.DataFiles.DataFileSizes[i] = static_cast<uint32_t>(contents[i].size());
    package += EncodeEntry(CompressZlib(contents[i]));
  }
  std::string arrays = EncodeDataFileArrays(s.DataFiles);
  package.replace(head.size() + e.BeforeArrays.size(), arrays.size(), arrays);
  const size_t volumes = volume_size > 0 ? (package.size() + volume_size - 1) / volume_size : 1;
  std::string input = {char((volumes - 1) & 7), char(volume_size & 0xFF), char(volume_size >> 8)};
  return input + package;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) return 2;
  if (argc == 3) {
    for (int h = 0; h < 3; ++h)
      if (!WriteSeed(std::string(argv[2]) + "/script" + std::to_string(h), ScriptSeed(h))) return 1;
  }
  if (!WriteSeed(std::string(argv[1]) + "/log0", LogSeed())) return 1;
  // Packages with a script and entries, in one file and in volumes, for the package target.
  for (int variant = 0; variant < 4; ++variant) {
    const int32_t volume_size = variant == 0 ? 0 : variant == 1 ? 4096 : variant == 2 ? 700 : 2000;
    if (!WriteSeed(std::string(argv[1]) + "/seed" + std::to_string(variant), PackageSeed(variant, volume_size)))
      return 1;
  }
  return 0;
}
