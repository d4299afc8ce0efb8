#pragma once
// Builds a package from a manifest: plans it, measures and compresses the data files (in
// parallel), writes the header, the script and the entries, and splits the volumes.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/vpack/manifest.h"

namespace vantrell::vpack {

struct BuildOptions {
  std::string Output;          // empty: the manifest's
  std::optional<int32_t> VolumeSize;  // empty: the manifest's
  std::optional<int> Level;    // empty: the manifest's
  std::string Bundle;          // the one-file program to write too; empty: the manifest's (none)
  int Threads = 0;             // 0: every core
  // The largest package the engine addresses (positions are signed 32-bit); tests lower it.
  uint64_t MaxPackageSize = 0x7FFFFFFF;
  // Called with the bytes done and the total.
  std::function<void(uint64_t done, uint64_t total)> Progress;
};

struct BuiltDataFile {
  std::string Name;
  int32_t Position;
  uint32_t Size;
  uint32_t Crc;
};

struct BuildResult {
  std::vector<std::string> Volumes;
  uint64_t PackageSize = 0;
  uint64_t ScriptEnd = 0;  // where the first entry may start
  std::vector<BuiltDataFile> DataFiles;
  std::vector<std::string> Warnings;
  std::string Bundle;  // the bundle written, if any
  uint64_t BundleSize = 0;
};

// Throws ManifestError for a manifest the engine could not use or an output that would overwrite
// an input of the build (by file identity, whatever its name) or be taken for a later volume, and
// EInOutError for files that cannot be read or written. With a bundle, also refuses a package
// split into volumes (a bundle carries one file) and a missing launcher or Setup.exe, before
// anything is built; the bundle is written after the package is complete. The volumes are written under temporary
// names and renamed into place when all are complete: a failed build leaves the previous package
// as it was.
BuildResult BuildPackage(const Manifest& manifest, const BuildOptions& options);

// Writes `bytes` at global position `position` of the volume files `volumes` (volume 1 first).
void PatchVolumes(const std::vector<std::string>& volumes, int32_t volume_size, uint64_t position,
                  const std::string& bytes);
// The same for several (position, bytes) patches, in ascending order of position.
void PatchVolumes(const std::vector<std::string>& volumes, int32_t volume_size,
                  const std::vector<std::pair<uint64_t, std::string>>& patches);

}  // namespace vantrell::vpack
