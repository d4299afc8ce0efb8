#pragma once
// Where the script section readers take their bytes from: plain reads at the current position of
// the first volume, raw or as compressed blocks. Package is the engine's source; MemoryScriptSource
// serves tests and the fuzzer.

#include <cstddef>
#include <cstdint>
#include <string>

namespace vantrell {

class Package;

class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // Exactly `count` bytes or EInOutError.
  virtual void ReadExact(void* buffer, size_t count) = 0;
  // One compressed block, inflated; empty when its length is below 1. Throws EInOutError or
  // EDecompressionError.
  virtual std::string ReadBlock() = 0;

  uint8_t ReadByte();
  uint16_t ReadU16();
  int32_t ReadI32();
  std::string ReadBytes(size_t count);
};

class PackageScriptSource : public ScriptSource {
 public:
  explicit PackageScriptSource(Package& package) : package_(package) {}
  void ReadExact(void* buffer, size_t count) override;
  std::string ReadBlock() override;

 private:
  Package& package_;
};

// Reads a byte string from its start; blocks are inflated like the package's.
class MemoryScriptSource : public ScriptSource {
 public:
  explicit MemoryScriptSource(std::string bytes) : bytes_(std::move(bytes)) {}
  void ReadExact(void* buffer, size_t count) override;
  std::string ReadBlock() override;
  size_t Position() const { return position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace vantrell
