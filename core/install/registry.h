#pragma once
// The registry as the installation writes it: keys opened or created below the three roots it
// uses, string and 32-bit values set, default values read back. engine/ implements it on the
// Win32 registry; native tests on a map. No call reports more than success or failure: the
// installation passes over what cannot be written.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/install/registry_keys.h"

namespace vantrell {

// An open key; closed when destroyed (a root is never closed).
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // Creates or opens `path` (names joined by "\") below this key with full access; null when
  // that fails.
  virtual std::unique_ptr<RegistryKey> CreateSubkey(const std::string& path) = 0;
  // Opens an existing `path` with full access; null when there is none or it cannot be opened.
  virtual std::unique_ptr<RegistryKey> OpenSubkey(const std::string& path) = 0;
  // A string value (`name` empty: the default value), its length the text's plus its zero.
  virtual bool SetString(const std::string& name, const std::string& text) = 0;
  virtual bool SetDWord(const std::string& name, uint32_t value) = 0;
  // The value's text up to its first zero byte, read into 256 bytes; nothing when it cannot be
  // read (absent, too long, or not a text).
  virtual std::optional<std::string> QueryString(const std::string& name) = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  virtual std::unique_ptr<RegistryKey> Root(RegistryHive hive) = 0;
};

}  // namespace vantrell
