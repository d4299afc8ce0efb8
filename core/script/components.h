#pragma once
// Script sections 1 and 2: the component count and one record block per component.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/script/folder_tree.h"

namespace vantrell {

class ScriptSource;

inline constexpr uint8_t kComponentSelected = 1;
inline constexpr uint8_t kComponentOptional = 2;

struct TComponentData {
  bool Optional = false;
  bool Selected = false;
  bool Required = false;
  bool SavedSelected = false;
  std::string Name;
  std::string Description;
  std::vector<uint8_t> Dependencies;  // DependencyCount is its size
  std::unique_ptr<TComponentFolder> RootFolder;

  uint8_t DependencyCount() const { return static_cast<uint8_t>(Dependencies.size()); }
};

// One component record (the inflated block). `number` (from 0) names the component in errors.
// Throws EPackageDamaged when the record ends inside its flags, name or dependencies.
TComponentData ParseComponentRecord(const std::string& record, int number);

// Sections 1 and 2.
std::vector<TComponentData> ReadComponents(ScriptSource& source);

// The record of `component`. Throws Exception for a name or a dependency list over 255 bytes.
std::string EncodeComponentRecord(const TComponentData& component);

}  // namespace vantrell
