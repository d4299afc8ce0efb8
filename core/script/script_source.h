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
  ScriptSource();
  virtual ~ScriptSource() = default;
  // Exactly `count` bytes or EInOutError.
  virtual void ReadExact(void* buffer, size_t count) = 0;
  // One compressed block, inflated; empty when its length is below 1. Throws EInOutError or
  // EDecompressionError, and EPackageDamaged once the blocks read through this source together
  // would inflate to more than kMaxScriptBytes.
  std::string ReadBlock();

  uint8_t ReadByte();
  uint16_t ReadU16();
  int32_t ReadI32();
  std::string ReadBytes(size_t count);

 protected:
  // One block, inflated to at most `limit` bytes.
  virtual std::string ReadBlockAtMost(size_t limit) = 0;

 private:
  size_t inflated_left_;
};

class PackageScriptSource : public ScriptSource {
 public:
  explicit PackageScriptSource(Package& package) : package_(package) {}
  void ReadExact(void* buffer, size_t count) override;

 protected:
  std::string ReadBlockAtMost(size_t limit) override;

 private:
  Package& package_;
};

// Reads a byte string from its start; blocks are inflated like the package's.
class MemoryScriptSource : public ScriptSource {
 public:
  explicit MemoryScriptSource(std::string bytes) : bytes_(std::move(bytes)) {}
  void ReadExact(void* buffer, size_t count) override;
  size_t Position() const { return position_; }
  bool AtEnd() const { return position_ == bytes_.size(); }

 protected:
  std::string ReadBlockAtMost(size_t limit) override;

 private:
  std::string bytes_;
  size_t position_ = 0;
};

}  // namespace vantrell
