#pragma once
// The registry script (script section 6): root sections, each a marker byte, a root name and a
// key body of operations closed by 0xFF. Names and texts run over bytes 0x20..0xFE and end, not
// consumed, at the first byte below 0x20 or equal to 0xFF.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/install/registry_keys.h"

namespace vantrell {

class ScriptSource;

inline constexpr uint8_t kRegistryEndOfBody = 0xFF;
inline constexpr uint8_t kRegistryOpenKey = 1;
inline constexpr uint8_t kRegistryValueName = 2;
inline constexpr uint8_t kRegistryRecordOnly = 3;
inline constexpr uint8_t kRegistryString = 4;
inline constexpr uint8_t kRegistryDWord = 5;
// Nested keys deeper than this cannot exist in the registry; refusing them bounds the recursion.
inline constexpr int kMaxRegistryDepth = 512;

struct RegistryKeyBody;

struct RegistryOperation {
  uint8_t Opcode = 0;
  std::string Name;  // opcodes 1 and 2: the name; 4: the text
  uint32_t Number = 0;  // opcode 5
  std::unique_ptr<RegistryKeyBody> Subkey;  // opcode 1
};

struct RegistryKeyBody {
  std::vector<RegistryOperation> Operations;
  // 1-based script position of the closing 0xFF (one past the end when the script ends first).
  size_t EndPosition = 0;
  bool Closed = false;  // ended by 0xFF, not by the end of the script
};

struct RegistryRoot {
  uint8_t Marker = 0;
  std::string Name;
  std::optional<RegistryHive> Root;  // RegistryRootFromName: nothing for a root that is not written
  RegistryKeyBody Body;
};

// Whether a byte ends a name or a text.
inline bool IsRegistryNameEnd(uint8_t b) { return b < 0x20 || b == 0xFF; }

// Script section 6: one block, stored as it is (the installation walks it).
std::string ReadRegistryScript(ScriptSource& source);

// The root sections in script order, walked as the engine walks them: while the 1-based position
// is below the script's length, a marker, a root name and a key body follow. A root with another
// name is parsed all the same (its body is skipped up to its matching 0xFF) and has no Root.
// Throws EPackageDamaged for a double word cut off by the end of the script or keys nested deeper
// than kMaxRegistryDepth.
std::vector<RegistryRoot> ParseRegistryScript(const std::string& script);

// What makes the script unusable, each as a sentence: a parse error of ParseRegistryScript, or a
// root other than the two the installation writes (its values would be lost without a word).
// Empty for a sound script.
std::vector<std::string> FindRegistryScriptFaults(const std::string& script);

// One effect of the script in walk order: a key opened, or a value written or recorded.
struct RegistryAction {
  enum Kind { OpenKey, String, DWord, RecordOnly } Kind;
  RegistryHive Root;
  std::string KeyPath;    // root name, then the subkeys, joined with '\'
  std::string ValueName;  // the current name (values only)
  std::string Text;       // String
  uint32_t Number = 0;    // DWord
};
// Roots that are not written contribute nothing.
std::vector<RegistryAction> RegistryActions(const std::vector<RegistryRoot>& roots);

// The script bytes of `roots`. Throws Exception for a name or text that holds a byte below 0x20
// or 0xFF.
std::string EncodeRegistryScript(const std::vector<RegistryRoot>& roots);

}  // namespace vantrell
