#pragma once
// The special-folder list (`SpecialFolders`): the named folders that a path of the script may
// begin with, in the order they arose: the three built-in folders of the package header, the
// support library's folders, and those an earlier installation recorded.

#include <memory>
#include <string>
#include <vector>

namespace vantrell {

class MessageTable;

// One named folder. The advanced page keeps its own controls for each row; none are held here.
struct TSpecialFolder {
  std::string Caption;  // beside the folder on the advanced page; "&" marks an accelerator
  std::string Path;     // raw text first, expanded by the preparation, then as the user left it
  bool Shared = false;  // files below it are shared files
};

// An ordered list of keys with owned folders. Never sorted; lookups take the first match, so a
// later item under the same key is never found. Folders stay at their address while listed.
class SpecialFolders {
 public:
  struct Item {
    std::string Key;  // the token with both percent signs, in upper case
    std::unique_ptr<TSpecialFolder> Folder;
  };

  // Appends `folder` under `key` in upper case (ANSI rules); returns the stored folder.
  TSpecialFolder& Add(const std::string& key, TSpecialFolder folder);

  // The first item whose key equals `key` ignoring ANSI letter case, or null.
  TSpecialFolder* Find(const std::string& key);
  const TSpecialFolder* Find(const std::string& key) const;

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const std::string& Key(size_t index) const { return items_.at(index).Key; }
  TSpecialFolder& operator[](size_t index) { return *items_.at(index).Folder; }
  const TSpecialFolder& operator[](size_t index) const { return *items_.at(index).Folder; }

  std::vector<Item>::const_iterator begin() const { return items_.begin(); }
  std::vector<Item>::const_iterator end() const { return items_.end(); }

 private:
  std::vector<Item> items_;
};

inline constexpr const char* kAppFolderKey = "%APPFOLDER%";
inline constexpr const char* kAppCommonFolderKey = "%APPCOMMONFOLDER%";
inline constexpr const char* kAppMenuKey = "%APPMENU%";

// The items of header fields 12 to 14, each only when its field is not empty: %APPFOLDER%
// (caption message 31), %APPCOMMONFOLDER% (message 32, shared) and %APPMENU% (message 33), with
// the field text as stored. Throws EListError when the table lacks a message that is needed.
void AddBuiltInFolders(SpecialFolders& folders, const MessageTable& messages,
                       const std::string& app_folder, const std::string& app_common_folder,
                       const std::string& app_menu_folder);

// One entry of the text that the support library's GetInstallFolders returns.
struct InstallFolderEntry {
  std::string Name;
  std::string Caption;
  std::string Path;  // one trailing backslash removed
  bool Shared = false;
};

// Entries of "name|caption|[*]path|" one after another. An entry that lacks one of its three
// "|" ends the text there and is dropped, so a damaged text gives the entries before it.
std::vector<InstallFolderEntry> ParseInstallFolders(const std::string& text);

// Appends the entries of `text` in text order, each under its name in upper case; an entry whose
// name is already listed is refused, so a variable is defined once.
void AddInstallFolders(SpecialFolders& folders, const std::string& text);

// An item as an earlier installation's log recorded it.
struct RecordedFolder {
  std::string Key;
  std::string Caption;
  std::string PathLine;  // the path, preceded by "*" when the folder was shared; may be empty
};

// Feeds recorded items back in order: an unknown key is appended with the recorded caption (a
// known item keeps its own); a non-empty path line sets the path as recorded (less one trailing
// backslash, not expanded), and its "*" sets Shared, which is never reset. A key recorded a
// second time is passed over.
void MergeRecordedFolders(SpecialFolders& folders, const std::vector<RecordedFolder>& recorded);

}  // namespace vantrell
