#pragma once
// Shared fixtures of the package tests: a scratch folder and a host that records what it opens.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/package/volume_io.h"

namespace vantrell::testing {

// A fresh folder under the system's temporary folder, removed at the end of the test.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  std::filesystem::path dir_;
};

// Stdio host that remembers every file it opened and answers the volume prompt from a script.
class RecordingHost : public StdioVolumeHost {
 public:
  std::unique_ptr<VolumeFile> OpenRead(const std::string& path) override {
    opened.push_back(path);
    return StdioVolumeHost::OpenRead(path);
  }
  bool AskForVolume(int volume) override {
    prompts.push_back(volume);
    if (on_prompt) on_prompt(volume);
    return prompts.size() <= retries;
  }
  std::vector<std::string> opened;
  std::vector<int> prompts;
  size_t retries = 0;  // how many prompts are answered with "look again"
  std::function<void(int)> on_prompt;
};

std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Deterministic bytes that compress somewhat (text-like with noise).
std::string SampleBytes(size_t size, unsigned seed);

}  // namespace vantrell::testing
