#pragma once
// Script section 7: file type records until the end of the block; texts end with a form feed.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace vantrell {

class ScriptSource;

inline constexpr uint16_t kNoDataFile = 0xFFFF;

struct TFileTypeAction {
  bool LogOnly = false;
  std::string Verb;  // as stored
  uint16_t Program = kNoDataFile;
  std::string Parameters;
  // Filled from the previous log.
  bool Logged = false;
  std::string PriorCommand;
  std::string LoggedText;
};

struct TFileType {
  // What FileTypes lists it under and the advanced page shows: FileTypeDisplayText when read,
  // empty for a type known only from the previous log.
  std::string DisplayText;
  bool Register = true;
  bool LogOnly = false;
  std::string Description;
  std::string Extension;  // with its leading point
  uint16_t IconFile = kNoDataFile;
  uint8_t IconIndex = 0;
  // Per action the verb in lower case and the action, in record order.
  std::vector<std::pair<std::string, TFileTypeAction>> Actions;
  // Filled from the previous log.
  bool Logged = false;
  std::string PriorDescription;
  std::string PriorIcon;
  std::string LoggedText;
};

// The records of the inflated block, each with its DisplayText. Throws EPackageDamaged when a
// record ends inside a text or a number (the engine would read past the block).
std::vector<TFileType> ParseFileTypes(const std::string& block);

// Script section 7: one block parsed with ParseFileTypes.
std::vector<TFileType> ReadFileTypes(ScriptSource& source);

// Extension " -> " Description, and " (" verbs ")" when there are actions.
std::string FileTypeDisplayText(const TFileType& type);

// The block of `types`. Throws Exception for a text holding a form feed or more than 255 actions.
std::string EncodeFileTypes(const std::vector<TFileType>& types);

}  // namespace vantrell
