#include "core/package/memory_volume.h"

#include <algorithm>
#include <cstring>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

class MemoryVolumeFile : public VolumeFile {
 public:
  explicit MemoryVolumeFile(const std::string& bytes) : bytes_(bytes) {}
  size_t Read(void* buffer, size_t count) override {
    size_t n = offset_ >= bytes_.size() ? 0 : std::min(count, bytes_.size() - offset_);
    std::memcpy(buffer, bytes_.data() + offset_, n);
    offset_ += n;
    return n;
  }
  void Seek(uint32_t offset) override { offset_ = offset; }
  uint32_t Tell() override { return static_cast<uint32_t>(offset_); }
  uint64_t Size() override { return bytes_.size(); }

 private:
  const std::string& bytes_;
  size_t offset_ = 0;
};

}  // namespace

std::unique_ptr<VolumeFile> MemoryVolumeHost::OpenRead(const std::string& path) {
  auto it = files.find(path);
  if (it == files.end()) throw EInOutError(kFileNotFound);
  return std::make_unique<MemoryVolumeFile>(it->second);
}

}  // namespace vantrell
