#pragma once
// A registry held in a map, for the tests of the registry and file-type phases. Key and value
// names compare without regard to case, as in the real registry. Keys can be made to refuse
// being created or opened, and values to refuse being written.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "core/install/registry.h"

namespace vantrell::testing {

class MemoryRegistry : public Registry {
 public:
  std::unique_ptr<RegistryKey> Root(RegistryHive hive) override;

  // Paths below here are full: the root's name ("HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER",
  // "HKEY_LOCAL_MACHINE"), then the subkeys, joined by "\".

  // Creating or opening `path` fails from now on (keys below it cannot be reached either).
  void RefuseKey(const std::string& path) { refused_keys_.insert(Fold(path)); }
  // Writing any value of `path` fails from now on.
  void RefuseValues(const std::string& path) { refused_values_.insert(Fold(path)); }

  // Setting up what the registry holds before a test: creates the key and its parents.
  void PutString(const std::string& path, const std::string& name, const std::string& text);
  void PutDWord(const std::string& path, const std::string& name, uint32_t value);

  bool HasKey(const std::string& path) const { return keys_.count(Fold(path)) != 0; }
  // The value as it is stored; nothing when absent or of the other kind.
  std::optional<std::string> String(const std::string& path, const std::string& name) const;
  std::optional<uint32_t> DWord(const std::string& path, const std::string& name) const;
  // Every value write that succeeded, in order, as path TAB name "=" text (or "#" number).
  const std::vector<std::string>& Writes() const { return writes_; }

 private:
  friend class MemoryRegistryKey;
  using Value = std::variant<std::string, uint32_t>;
  struct Key {
    std::string spelled;  // the full path as first created
    std::map<std::string, Value> values;  // by folded name
  };

  static std::string Fold(const std::string& text);
  // The full path of `path` below `parent` as spelled, or nothing when a key on the way is
  // refused.
  std::optional<std::string> Resolve(const std::string& parent, const std::string& path) const;
  // Creates `spelled` and every key above it.
  void Create(const std::string& spelled);
  bool SetValue(const std::string& path, const std::string& name, Value value);
  const Value* Find(const std::string& path, const std::string& name) const;

  std::map<std::string, Key> keys_;  // by folded full path
  std::set<std::string> refused_keys_;
  std::set<std::string> refused_values_;
  std::vector<std::string> writes_;
};

}  // namespace vantrell::testing
