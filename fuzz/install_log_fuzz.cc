// A damaged or hostile earlier log must never escape the reader as an error, crash it, hang it or
// make it allocate without bound; what it takes over must still make a sound new log.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/folders/special_folders.h"
#include "core/install/install_log.h"
#include "core/script/components.h"
#include "core/script/file_types.h"
#include "core/uninstall/removal_plan.h"
#include "core/util/ansi_case.h"
#include "core/util/exceptions.h"

namespace {

using namespace vantrell;

TComponentData Component(const char* name, bool optional, bool selected, std::vector<uint8_t> dependencies) {
  TComponentData c;
  c.Name = name;
  c.Optional = optional;
  c.Selected = selected;
  c.Dependencies = std::move(dependencies);
  return c;
}

// The lines of `text` split in pieces of `piece` bytes, and whether the splitter refused a line.
std::pair<std::vector<std::string>, bool> Split(const std::string& text, size_t piece) {
  StringLogLineReader reader(text, piece);
  std::vector<std::string> lines;
  try {
    for (std::string line; reader.ReadLine(line);) lines.push_back(line);
  } catch (const EInOutError&) {
    return {lines, true};
  }
  return {lines, false};
}

// A disk of long names only and no links: the plan's containment is the text's.
class PlainDisk : public RemovalFacts {
 public:
  std::string FullLongPath(const std::string& path) const override { return path; }
  bool IsReparsePoint(const std::string&) const override { return false; }
  std::optional<ShellLinkTarget> LinkTarget(const std::string&) const override { return std::nullopt; }
};

size_t LineCount(const std::string& text) {
  StringLogLineReader reader(text);
  size_t count = 0;
  for (std::string line; reader.ReadLine(line);) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SpecialFolders folders;
  folders.Add(kAppFolderKey, {"&Application folder", "C:\\Program Files\\Demo", false});
  folders.Add(kAppMenuKey, {"&Program menu", "C:\\Menu\\Demo", false});
  std::vector<TComponentData> components;
  components.push_back(Component("Program", false, true, {}));
  components.push_back(Component("Tools", true, false, {2}));
  components.push_back(Component("Docs", true, false, {1, 9}));
  std::vector<TFileType> types(1);
  types[0].Extension = ".dmo";
  types[0].IconFile = 0;
  TFileTypeAction open;
  open.Verb = "Open";
  open.Program = 0;
  types[0].Actions = {{"open", open}};
  std::optional<TSortedStrings> old_files, registry_log;

  PreviousLogTargets targets;
  targets.Folders = &folders;
  targets.Components = &components;
  targets.FileTypes = &types;
  targets.OldFiles = &old_files;
  targets.RegistryLog = &registry_log;
  targets.FileExists = [](const std::string& path) { return path.size() % 2 == 0; };
  int notices = 0;
  targets.ShowNotice = [&](const std::string&, int32_t) { ++notices; };

  const std::string text(reinterpret_cast<const char*>(data), size);
  // The engine reads the file in pieces; every cut gives the lines of the whole text.
  const size_t piece = 1 + size % 13;
  if (Split(text, piece) != Split(text, kLogPieceSize)) __builtin_trap();

  StringLogLineReader reader(text, piece);
  ReadPreviousLogLines(reader, targets);  // an error that escapes is a finding

  if (notices > 1) __builtin_trap();
  if (folders.size() > 2 + kMaxLogItems || types.size() > 1 + kMaxLogItems) __builtin_trap();
  for (const auto& item : folders)
    if (AnsiUpperCase(item.Key) != item.Key) __builtin_trap();
  for (const TFileType& t : types) {
    if (t.LogOnly && (!t.Logged || t.IconFile != kNoDataFile || !t.DisplayText.empty())) __builtin_trap();
    for (const auto& [verb, action] : t.Actions) {
      if (action.LogOnly && (!action.Logged || action.Program != kNoDataFile || AnsiLowerCase(verb) != verb))
        __builtin_trap();
    }
  }

  // The next log keeps its layout whatever the texts taken over hold.
  StringLogSink sink;
  WriteLogFolders(sink, folders);
  WriteLogComponents(sink, components);
  if (LineCount(sink.Text()) != 2 + 3 * folders.size() + 2 * components.size()) __builtin_trap();

  // The uninstaller's reader of the same bytes: refusing the file is its only error. Whatever
  // the log says, the plan deletes directly only inside the roots it may trust (the product's
  // own folders of its folder section, never a kept one), removes only folders there, and
  // reaches anything else only through its count.
  InstallLogContents log;
  try {
    StringLogLineReader whole(text);
    log = ReadInstallLog(whole);
  } catch (const EInOutError&) {
    return 0;
  }
  RemovalSetting setting;
  setting.Kept.Kept = {"C:\\Program Files", "C:\\Users\\u", "C:\\Users\\u\\Desktop"};
  setting.Kept.Sealed = {"C:\\Windows"};
  setting.LogPath = "C:\\Program Files\\Demo\\Pentaro.log";
  setting.UninstallerPath = "C:\\Windows\\UnPentaro.exe";
  const PlainDisk disk;
  const RemovalPlan plan = PlanRemoval({log, log.Complete}, setting, disk);
  std::vector<std::string> roots;
  for (const RecordedFolder& folder : log.Folders) {
    const std::string line = folder.PathLine.rfind('*', 0) == 0 ? folder.PathLine.substr(1) : folder.PathLine;
    const std::string root = ResolvedPath(line, disk);
    if (!root.empty() && IsTrustworthyRoot(root, setting.Kept)) roots.push_back(root);
  }
  const auto inside = [&](const std::string& path) {
    return IsPlainLocalPath(path) &&
           std::any_of(roots.begin(), roots.end(), [&](const std::string& root) { return IsWithinFolder(path, root); });
  };
  for (const PlannedFile& file : plan.Files) {
    if (!IsPlainLocalPath(file.Path)) __builtin_trap();
    if (file.How == FileRemoval::Direct && !inside(file.Path)) __builtin_trap();  // no readable shortcuts here
  }
  for (const std::string& folder : plan.Folders) {
    if (!inside(folder)) __builtin_trap();
    for (const std::string& kept : setting.Kept.Kept)
      if (AnsiSameText(folder, kept)) __builtin_trap();
  }
  for (const PlannedKey& key : plan.Keys)
    if (IsKeptRegistryKey(key.Key)) __builtin_trap();
  for (const PlannedValue& value : plan.Values)
    if (IsSharedRegistryKey(value.Key) || IsWithinFolder(value.Key, kSharedDllsKey) || IsWithinFolder(value.Key, kMakerKey))
      __builtin_trap();
  // An incomplete log keeps what lets the product be removed again.
  if (!log.Complete && (!plan.Records.empty() || plan.ForgetDigest || !plan.LogPath.empty())) __builtin_trap();
  return 0;
}
