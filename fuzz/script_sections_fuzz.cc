// Damaged script sections must end in an engine error, never a crash, a hang or a read outside a
// table: the readers, the index check, and then everything the wizard and the installation do
// with a script that passed the check.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/script/component_tree.h"
#include "core/script/folder_items.h"
#include "core/script/registry_script.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"
#include "core/util/exceptions.h"

namespace {

using namespace vantrell;

// What the engine does with an accepted script; every index here was checked.
void UseScript(SetupScript& s, const std::vector<std::string>& extracted) {
  UpdateRequired(s.Components);
  std::vector<ComponentTreeNode> nodes = BuildComponentTree(s.Components, true);
  UpdateStateImages(nodes, s.Components);
  RefreshFolderPaths(s.Components, [](const std::string& name) { return FolderExpansion{"D:" + name, false}; });
  size_t names = 0;
  for (const TComponentData& c : s.Components) {
    ForEachFolder(*c.RootFolder, [&](const std::string& path, const TComponentFolder& folder) {
      for (const FolderItem& item : ParseFolderContents(folder.Contents)) {
        if (item.Kind == FolderItemKind::File)
          names += MakeCopyData(item, path, folder.Shared, DataFileName(s.DataFiles, extracted, item.DataFile))
                       .Destination.size();
        else if (item.Kind == FolderItemKind::Shortcut)
          names += MakeShortcutData(item, path, DataFileName(s.DataFiles, extracted, item.DataFile)).Path.size();
        else if (item.Kind == FolderItemKind::Url)
          names += MakeURLData(item, path).Path.size();
      }
    });
  }
  for (const TFileType& t : s.FileTypes) {
    if (t.IconFile != kNoDataFile) names += s.DataFiles.DataFileSizes.at(t.IconFile);
    for (const auto& [verb, action] : t.Actions)
      if (action.Program != kNoDataFile) names += s.DataFiles.InstalledPaths.at(action.Program).size();
  }
  names += RegistryActions(ParseRegistryScript(s.RegistryScript)).size();
  if (names == 0xFFFFFFFF) __builtin_trap();  // keeps the work from being optimised away
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The first byte is the number of header files (0..5); the rest is the script.
  if (size < 1) return 0;
  std::vector<std::string> extracted;
  for (int i = 0; i < data[0] % 6; ++i) extracted.push_back("C:\\Temp\\header" + std::to_string(i) + ".txt");
  MemoryScriptSource source(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  SetupScript s;
  try {
    s = ReadSetupScript(source, extracted.size(), [](const std::string& name) {
      return FolderExpansion{"C:\\App" + name, name.size() % 2 == 0};
    });
    CheckScriptIndices(s);
  } catch (const Exception&) {
    return 0;
  }
  // A script that passed the check must be usable without any error.
  try {
    UseScript(s, extracted);
  } catch (const Exception&) {
    __builtin_trap();
  }
  return 0;
}
