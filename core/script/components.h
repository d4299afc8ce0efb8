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

// Section 5: a new RootFolder for each component in order, read with ReadFolder (top level).
void ReadFolderTrees(ScriptSource& source, std::vector<TComponentData>& components,
                     const FolderExpander& expand);

// Lists every top-level folder of every component again under the expansion of its FolderName
// (after folder variables changed). Shared keeps the value it got when the tree was read.
void RefreshFolderPaths(std::vector<TComponentData>& components, const FolderExpander& expand);

// The dependency closure: clears every Required, then marks each component that a selected or
// required one depends on, pass after pass until a pass changes nothing (each component is marked
// at most once, so cycles end). Dependency numbers outside the list are passed over.
void UpdateRequired(std::vector<TComponentData>& components);

// Pictures of the component tree's state image list.
inline constexpr int kStateUnticked = 1;
inline constexpr int kStateTicked = 2;
inline constexpr int kStateFixedUnticked = 3;  // cannot be ticked
inline constexpr int kStateFixedTicked = 4;    // ticked, cannot be unticked

// The state image of a component's node: required 4; otherwise optional 2 or 1 and not optional
// 4 or 3, as it is selected or not.
int ComponentStateImage(const TComponentData& component);

// The record of `component`. Throws Exception for a name or a dependency list over 255 bytes.
std::string EncodeComponentRecord(const TComponentData& component);

}  // namespace vantrell
