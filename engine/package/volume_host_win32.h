#pragma once
// Volume files on Win32 (read only, shared for reading), and the prompt for a missing volume.

#include <functional>
#include <memory>
#include <string>

#include "core/package/volume_io.h"

namespace vantrell {

class Win32VolumeHost : public VolumeHost {
 public:
  // `ask` shows the prompt for a missing volume; true means "look again".
  explicit Win32VolumeHost(std::function<bool(int volume)> ask) : ask_(std::move(ask)) {}

  bool FileExists(const std::string& path) override;
  std::unique_ptr<VolumeFile> OpenRead(const std::string& path) override;
  bool AskForVolume(int volume) override { return ask_ ? ask_(volume) : false; }

 private:
  std::function<bool(int)> ask_;
};

// The text of the last Win32 error, as the system words it.
std::string SystemErrorText(unsigned long code);

}  // namespace vantrell
