#pragma once
// Shortcuts: shell links (.lnk) saved through the shell's IShellLinkA and IPersistFile, and
// internet shortcuts (.url) written as two lines of text.

#include <cstdint>
#include <string>

namespace vantrell {

class MessageTable;
struct TShortcutData;
struct TURLData;

// Initialises COM for the program while it lives (one instance, made at program start).
class ComInitialization {
 public:
  ComInitialization();
  ~ComInitialization();
  ComInitialization(const ComInitialization&) = delete;
  ComInitialization& operator=(const ComInitialization&) = delete;

 private:
  bool initialized_;
};

// One link's properties; reused for every shortcut, so each keeps its value until set again.
class TShellLink {
 public:
  std::string Arguments;
  std::string Description;
  uint16_t HotKey = 0;
  std::string IconPath;
  int32_t IconIndex = 0;
  std::string Path;
  int32_t ShowCmd = 0;
  std::string WorkingDirectory;

  // Creates or replaces the link file `path` from the properties. Throws Exception "Cannot
  // create IShellLink", "Cannot create IPersistFile" or "Cannot save " + path.
  void SaveToFile(const std::string& path) const;
};

// Sets the five properties of `link` from `shortcut` and its installed `target`, creates the
// link's folder (ForceFolders) and saves it; `shortcut.Path` becomes the final path (named after
// Name when it is not empty). Throws the folder error or SaveToFile's.
void CreateShortcut(TShellLink& link, TShortcutData& shortcut, const std::string& target,
                    const MessageTable& messages);

// Writes "[InternetShortcut]" and "URL=" + url to `url.Path` (its folder is not created). False
// when any step fails; nothing is reported.
bool WriteInternetShortcut(const TURLData& url);

}  // namespace vantrell
