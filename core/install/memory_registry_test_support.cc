#include "core/install/memory_registry_test_support.h"

#include "core/util/ansi_case.h"

namespace vantrell::testing {

class MemoryRegistryKey : public RegistryKey {
 public:
  MemoryRegistryKey(MemoryRegistry& registry, std::string path) : registry_(registry), path_(std::move(path)) {}

  std::unique_ptr<RegistryKey> CreateSubkey(const std::string& path) override {
    std::optional<std::string> full = registry_.Resolve(path_, path);
    if (!full) return nullptr;
    registry_.Create(*full);
    return std::make_unique<MemoryRegistryKey>(registry_, *full);
  }

  std::unique_ptr<RegistryKey> OpenSubkey(const std::string& path) override {
    std::optional<std::string> full = registry_.Resolve(path_, path);
    if (!full || !registry_.HasKey(*full)) return nullptr;
    return std::make_unique<MemoryRegistryKey>(registry_, *full);
  }

  bool SetString(const std::string& name, const std::string& text) override {
    return registry_.SetValue(path_, name, text);
  }

  bool SetDWord(const std::string& name, uint32_t value) override { return registry_.SetValue(path_, name, value); }

  // As a read into 256 bytes: a text that does not fit with its zero is not read.
  std::optional<std::string> QueryString(const std::string& name) override {
    std::optional<std::string> text = registry_.String(path_, name);
    if (!text || text->size() + 1 > 256) return std::nullopt;
    return text->substr(0, text->find('\0'));
  }

 private:
  MemoryRegistry& registry_;
  std::string path_;
};

std::unique_ptr<RegistryKey> MemoryRegistry::Root(RegistryHive hive) {
  const char* name = RegistryRootName(hive);
  Create(name);
  return std::make_unique<MemoryRegistryKey>(*this, name);
}

void MemoryRegistry::PutString(const std::string& path, const std::string& name, const std::string& text) {
  Create(path);
  keys_[Fold(path)].values[Fold(name)] = text;
}

void MemoryRegistry::PutDWord(const std::string& path, const std::string& name, uint32_t value) {
  Create(path);
  keys_[Fold(path)].values[Fold(name)] = value;
}

std::optional<std::string> MemoryRegistry::String(const std::string& path, const std::string& name) const {
  const Value* value = Find(path, name);
  if (!value || !std::holds_alternative<std::string>(*value)) return std::nullopt;
  return std::get<std::string>(*value);
}

std::optional<uint32_t> MemoryRegistry::DWord(const std::string& path, const std::string& name) const {
  const Value* value = Find(path, name);
  if (!value || !std::holds_alternative<uint32_t>(*value)) return std::nullopt;
  return std::get<uint32_t>(*value);
}

std::string MemoryRegistry::Fold(const std::string& text) { return AnsiUpperCase(text); }

std::optional<std::string> MemoryRegistry::Resolve(const std::string& parent, const std::string& path) const {
  std::string full = parent;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) {
      full += "\\" + path.substr(start, end - start);
      if (refused_keys_.count(Fold(full))) return std::nullopt;
    }
    start = end + 1;
  }
  if (refused_keys_.count(Fold(full))) return std::nullopt;
  return full;
}

void MemoryRegistry::Create(const std::string& spelled) {
  for (size_t end = spelled.find('\\'); ; end = spelled.find('\\', end + 1)) {
    const std::string prefix = spelled.substr(0, end);
    Key& key = keys_[Fold(prefix)];
    if (key.spelled.empty()) key.spelled = prefix;
    if (end == std::string::npos) break;
  }
}

bool MemoryRegistry::SetValue(const std::string& path, const std::string& name, Value value) {
  if (refused_values_.count(Fold(path))) return false;
  const std::string shown = std::holds_alternative<std::string>(value)
                                ? "=" + std::get<std::string>(value)
                                : "#" + std::to_string(std::get<uint32_t>(value));
  keys_[Fold(path)].values[Fold(name)] = std::move(value);
  writes_.push_back(path + "\t" + name + shown);
  return true;
}

const MemoryRegistry::Value* MemoryRegistry::Find(const std::string& path, const std::string& name) const {
  auto key = keys_.find(Fold(path));
  if (key == keys_.end()) return nullptr;
  auto value = key->second.values.find(Fold(name));
  return value == key->second.values.end() ? nullptr : &value->second;
}

}  // namespace vantrell::testing
