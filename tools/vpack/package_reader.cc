#include "tools/vpack/package_reader.h"

#include "core/script/script_source.h"
#include "core/util/exceptions.h"

namespace vantrell::vpack {

std::unique_ptr<OpenedPackage> OpenPackage(const std::string& path) {
  auto p = std::make_unique<OpenedPackage>();
  p->Reader.Open(path);
  p->Header = p->Reader.ReadHeaderBlocks();
  p->Messages.Fill(p->Header.messages_text);
  bool background = p->Header.background_enabled != 0;
  p->Fields = ParseHeaderScript(p->Header.header_script, background);
  if (background) p->Background = ParseBackgroundSettings(p->Header.background_settings);
  for (const std::string& name : HeaderFileNames(p->Fields, background)) {
    HeaderFileContent content;
    content.Name = name;
    try {
      content.Bytes = p->Reader.ReadBlock();
    } catch (const EZlibError&) {
      content.Error = "its block cannot be inflated";
    }
    p->HeaderFiles.push_back(std::move(content));
  }
  PackageScriptSource source(p->Reader);
  p->Script = ReadSetupScript(source, p->HeaderFiles.size(), nullptr);
  return p;
}

std::pair<int, uint32_t> VolumeOffset(int32_t volume_size, uint32_t position) {
  if (volume_size <= 0) return {1, position};
  uint32_t size = static_cast<uint32_t>(volume_size);
  return {static_cast<int>(position / size) + 1, position % size};
}

std::string DataFileNameOf(const OpenedPackage& p, size_t index) {
  if (index < p.HeaderFiles.size()) return p.HeaderFiles[index].Name;
  size_t line = index - p.HeaderFiles.size();
  if (line < p.Script.DataFiles.DataFileNames.size()) return p.Script.DataFiles.DataFileNames[line];
  return "(data file " + std::to_string(index) + ")";
}

}  // namespace vantrell::vpack
