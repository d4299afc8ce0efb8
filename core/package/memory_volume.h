#pragma once
// A volume host over byte strings in memory: for fuzzing and tests that need no disk.

#include <map>
#include <string>

#include "core/package/volume_io.h"

namespace vantrell {

class MemoryVolumeHost : public VolumeHost {
 public:
  // Files by name; a name that is not here does not exist.
  std::map<std::string, std::string> files;

  bool FileExists(const std::string& path) override { return files.count(path) != 0; }
  std::unique_ptr<VolumeFile> OpenRead(const std::string& path) override;
  bool AskForVolume(int) override { return false; }
};

}  // namespace vantrell
