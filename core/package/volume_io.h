#pragma once
// What the package reader needs from the operating system: volume files and the user.
// engine/ implements it on Win32 (CreateFileA, MessageBoxA); StdioVolumeHost serves tools and tests.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vantrell {

// One open volume file, read only.
class VolumeFile {
 public:
  virtual ~VolumeFile() = default;
  // Reads up to `count` bytes at the current offset; returns how many were read (0 at the end).
  // Throws EInOutError when the read itself fails.
  virtual size_t Read(void* buffer, size_t count) = 0;
  // Moves to `offset` from the start of the file. Throws EInOutError.
  virtual void Seek(uint32_t offset) = 0;
  virtual uint32_t Tell() = 0;
  virtual uint64_t Size() = 0;
};

class VolumeHost {
 public:
  virtual ~VolumeHost() = default;
  virtual bool FileExists(const std::string& path) = 0;
  // Opens for reading only. Throws EInOutError when the file cannot be opened.
  virtual std::unique_ptr<VolumeFile> OpenRead(const std::string& path) = 0;
  // Asks for the missing volume `volume`. True: look again; false: the user gave up.
  virtual bool AskForVolume(int volume) = 0;
};

// Portable host on the C library. It cannot ask anybody: a missing volume fails at once.
class StdioVolumeHost : public VolumeHost {
 public:
  bool FileExists(const std::string& path) override;
  std::unique_ptr<VolumeFile> OpenRead(const std::string& path) override;
  bool AskForVolume(int) override { return false; }
};

}  // namespace vantrell
