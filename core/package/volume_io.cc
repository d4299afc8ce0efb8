#include "core/package/volume_io.h"

#include <cstdio>
#include <sys/stat.h>

#include "core/util/exceptions.h"

namespace vantrell {
namespace {

class StdioVolumeFile : public VolumeFile {
 public:
  explicit StdioVolumeFile(std::FILE* file) : file_(file) {}
  ~StdioVolumeFile() override { std::fclose(file_); }

  size_t Read(void* buffer, size_t count) override {
    size_t n = std::fread(buffer, 1, count, file_);
    if (n < count && std::ferror(file_)) throw EInOutError("I/O error while reading");
    return n;
  }
  void Seek(uint32_t offset) override {
    if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) throw EInOutError("Seek error");
  }
  uint32_t Tell() override { return static_cast<uint32_t>(std::ftell(file_)); }
  uint64_t Size() override {
    long here = std::ftell(file_);
    std::fseek(file_, 0, SEEK_END);
    long size = std::ftell(file_);
    std::fseek(file_, here, SEEK_SET);
    return size < 0 ? 0 : static_cast<uint64_t>(size);
  }

 private:
  std::FILE* file_;
};

}  // namespace

bool StdioVolumeHost::FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::unique_ptr<VolumeFile> StdioVolumeHost::OpenRead(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw EInOutError(FileExists(path) ? "Access denied" : kFileNotFound);
  return std::make_unique<StdioVolumeFile>(file);
}

}  // namespace vantrell
