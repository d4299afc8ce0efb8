#pragma once
// Fixtures of vpack's tests: a scratch folder with source files and a manifest.

#include <filesystem>
#include <string>

#include "tools/vpack/builder.h"

namespace vantrell::vpack::testing {

class Workspace {
 public:
  Workspace();
  ~Workspace();
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  // Writes a file below the workspace, making its folders.
  std::string Write(const std::string& name, const std::string& bytes) const;
  std::string Read(const std::string& name) const;
  // Writes `toml` as manifest.toml and loads it.
  Manifest Load(const std::string& toml) const;
  // Loads and builds; the package is package.pkg unless the manifest says otherwise.
  BuildResult Build(const std::string& toml, BuildOptions options = {}) const;

 private:
  std::filesystem::path dir_;
};

// A manifest with every required part: product, one component, an uninstaller. `extra` is
// appended; the workspace must hold app.txt and UnPentaro.exe (MakeBasicFiles).
std::string BasicManifest(const std::string& extra = {});
void MakeBasicFiles(const Workspace& w);

// Deterministic bytes: text-like when `text`, else noise.
std::string SampleBytes(size_t size, unsigned seed, bool text);

}  // namespace vantrell::vpack::testing
