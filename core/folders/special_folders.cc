#include "core/folders/special_folders.h"

#include <algorithm>

#include "core/folders/dir_paths.h"
#include "core/folders/system_folders.h"
#include "core/package/message_ids.h"
#include "core/package/messages.h"
#include "core/util/ansi_case.h"

namespace vantrell {

TSpecialFolder& SpecialFolders::Add(const std::string& key, TSpecialFolder folder) {
  items_.push_back({AnsiUpperCase(key), std::make_unique<TSpecialFolder>(std::move(folder))});
  return *items_.back().Folder;
}

TSpecialFolder* SpecialFolders::Find(const std::string& key) {
  for (Item& item : items_) {
    if (AnsiSameText(item.Key, key)) return item.Folder.get();
  }
  return nullptr;
}

const TSpecialFolder* SpecialFolders::Find(const std::string& key) const {
  return const_cast<SpecialFolders*>(this)->Find(key);
}

void AddBuiltInFolders(SpecialFolders& folders, const MessageTable& messages,
                       const std::string& app_folder, const std::string& app_common_folder,
                       const std::string& app_menu_folder) {
  struct BuiltIn {
    const char* key;
    int caption;
    const std::string& path;
    bool shared;
  };
  const BuiltIn built_in[] = {
      {kAppFolderKey, msg::kAppFolderCaption, app_folder, false},
      {kAppCommonFolderKey, msg::kAppCommonFolderCaption, app_common_folder, true},
      {kAppMenuKey, msg::kAppMenuCaption, app_menu_folder, false},
  };
  for (const BuiltIn& b : built_in) {
    if (b.path.empty()) continue;
    folders.Add(b.key, {messages.Get(b.caption), b.path, b.shared});
  }
}

std::vector<InstallFolderEntry> ParseInstallFolders(const std::string& text) {
  std::vector<InstallFolderEntry> entries;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t name_end = text.find('|', pos);
    if (name_end == std::string::npos) break;
    const size_t caption_end = text.find('|', name_end + 1);
    if (caption_end == std::string::npos) break;
    size_t path_start = caption_end + 1;
    const bool shared = path_start < text.size() && text[path_start] == '*';
    if (shared) ++path_start;
    const size_t path_end = text.find('|', path_start);
    if (path_end == std::string::npos) break;

    InstallFolderEntry entry;
    entry.Name = text.substr(pos, name_end - pos);
    entry.Caption = text.substr(name_end + 1, caption_end - name_end - 1);
    entry.Path = RemoveBackslash(text.substr(path_start, path_end - path_start));
    entry.Shared = shared;
    entries.push_back(std::move(entry));
    pos = path_end + 1;
  }
  return entries;
}

void AddInstallFolders(SpecialFolders& folders, const std::string& text) {
  for (InstallFolderEntry& entry : ParseInstallFolders(text)) {
    // A variable is defined once: a second definition would never be found, but the log would
    // record it and a later installation would take it back as the folder's path.
    if (folders.Find(entry.Name)) continue;
    folders.Add(entry.Name, {std::move(entry.Caption), std::move(entry.Path), entry.Shared});
  }
}

void MergeRecordedFolders(SpecialFolders& folders, const std::vector<RecordedFolder>& recorded) {
  std::vector<std::string> merged;
  for (const RecordedFolder& r : recorded) {
    // A log that records a variable twice is not ours: the first record stands.
    const std::string key = AnsiUpperCase(r.Key);
    if (std::find(merged.begin(), merged.end(), key) != merged.end()) continue;
    merged.push_back(key);
    TSpecialFolder* folder = folders.Find(key);
    if (!folder) folder = &folders.Add(r.Key, {r.Caption, "", false});
    if (r.PathLine.empty()) continue;
    std::string path = r.PathLine;
    if (path[0] == '*') {
      folder->Shared = true;
      path.erase(0, 1);
    }
    folder->Path = RemoveBackslash(path);
  }
}

}  // namespace vantrell
