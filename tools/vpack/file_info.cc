#include "tools/vpack/file_info.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "core/util/byte_order.h"
#include "core/util/exceptions.h"

namespace fs = std::filesystem;

namespace vantrell::vpack {

uint32_t DosDateTime(const std::tm& t) {
  int year = t.tm_year + 1900;
  if (year < 1980) return (0u << 9 | 1u << 5 | 1u) << 16;
  if (year > 2107) return (127u << 9 | 12u << 5 | 31u) << 16 | (23u << 11 | 59u << 5 | 29u);
  uint32_t date = static_cast<uint32_t>((year - 1980) << 9 | (t.tm_mon + 1) << 5 | t.tm_mday);
  uint32_t time = static_cast<uint32_t>(t.tm_hour << 11 | t.tm_min << 5 | std::min(t.tm_sec, 59) / 2);
  return date << 16 | time;
}

uint32_t FileDosDateTime(const std::string& path) {
  std::error_code ec;
  fs::file_time_type written = fs::last_write_time(fs::path(path), ec);
  if (ec) throw EInOutError("Cannot read the date of " + path + ": " + ec.message());
  auto system = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::file_clock::to_sys(written));
  std::time_t seconds = std::chrono::system_clock::to_time_t(system);
  static std::mutex mutex;  // localtime's result is shared
  std::lock_guard lock(mutex);
  const std::tm* local = std::localtime(&seconds);
  if (!local) return DosDateTime(std::tm{});
  return DosDateTime(*local);
}

namespace {

class Bounded {
 public:
  Bounded(const ReadAt& read, uint64_t size) : read_(read), size_(size) {}
  bool Get(uint64_t offset, void* out, size_t n) const {
    if (offset > size_ || n > size_ - offset) return false;
    return read_(offset, out, n) == n;
  }
  std::optional<uint32_t> U32(uint64_t offset) const {
    uint8_t b[4];
    if (!Get(offset, b, 4)) return std::nullopt;
    return LoadU32(b);
  }
  std::optional<uint16_t> U16(uint64_t offset) const {
    uint8_t b[2];
    if (!Get(offset, b, 2)) return std::nullopt;
    return LoadU16(b);
  }

 private:
  const ReadAt& read_;
  uint64_t size_;
};

struct Section {
  uint32_t VirtualAddress, VirtualSize, RawOffset, RawSize;
};

constexpr uint32_t kResourceTypeVersion = 16;
constexpr uint32_t kFixedFileInfoSignature = 0xFEEF04BD;

}  // namespace

std::optional<TDataFileVersion> ReadPeFileVersion(const ReadAt& read, uint64_t file_size) {
  Bounded f(read, file_size);
  auto mz = f.U16(0);
  if (!mz || *mz != 0x5A4D) return std::nullopt;
  auto pe = f.U32(0x3C);
  if (!pe) return std::nullopt;
  auto signature = f.U32(*pe);
  if (!signature || *signature != 0x00004550) return std::nullopt;
  uint64_t coff = uint64_t(*pe) + 4;
  auto section_count = f.U16(coff + 2);
  auto optional_size = f.U16(coff + 16);
  if (!section_count || !optional_size) return std::nullopt;
  uint64_t opt = coff + 20;
  auto magic = f.U16(opt);
  if (!magic) return std::nullopt;
  uint64_t directories;
  if (*magic == 0x10B) directories = opt + 96;
  else if (*magic == 0x20B) directories = opt + 112;
  else return std::nullopt;
  auto directory_count = f.U32(directories - 4);
  if (!directory_count || *directory_count < 3 || directories + 24 > opt + *optional_size) return std::nullopt;
  auto resource_rva = f.U32(directories + 16);
  if (!resource_rva || *resource_rva == 0) return std::nullopt;

  std::vector<Section> sections;
  uint64_t table = opt + *optional_size;
  for (unsigned i = 0; i < *section_count && i < 96; ++i) {
    uint64_t s = table + 40ull * i;
    auto vs = f.U32(s + 8), va = f.U32(s + 12), rs = f.U32(s + 16), ro = f.U32(s + 20);
    if (!vs || !va || !rs || !ro) return std::nullopt;
    sections.push_back({*va, *vs, *ro, *rs});
  }
  auto to_offset = [&](uint32_t rva) -> std::optional<uint64_t> {
    for (const Section& s : sections) {
      uint32_t span = std::max(s.VirtualSize, s.RawSize);
      if (rva >= s.VirtualAddress && rva - s.VirtualAddress < span && rva - s.VirtualAddress < s.RawSize)
        return uint64_t(s.RawOffset) + (rva - s.VirtualAddress);
    }
    return std::nullopt;
  };
  auto root = to_offset(*resource_rva);
  if (!root) return std::nullopt;

  // A resource directory: named entries, then id entries; each 8 bytes (id, offset).
  auto find_entry = [&](uint64_t directory, std::optional<uint32_t> id) -> std::optional<uint32_t> {
    auto named = f.U16(directory + 12), ids = f.U16(directory + 14);
    if (!named || !ids) return std::nullopt;
    unsigned total = unsigned(*named) + *ids;
    for (unsigned i = 0; i < total; ++i) {
      auto name = f.U32(directory + 16 + 8ull * i), target = f.U32(directory + 20 + 8ull * i);
      if (!name || !target) return std::nullopt;
      if (!id || (!(*name & 0x80000000u) && *name == *id)) return *target;
    }
    return std::nullopt;
  };
  auto type = find_entry(*root, kResourceTypeVersion);
  if (!type || !(*type & 0x80000000u)) return std::nullopt;
  auto name = find_entry(*root + (*type & 0x7FFFFFFFu), std::nullopt);
  if (!name || !(*name & 0x80000000u)) return std::nullopt;
  auto language = find_entry(*root + (*name & 0x7FFFFFFFu), std::nullopt);
  if (!language || (*language & 0x80000000u)) return std::nullopt;
  uint64_t data_entry = *root + *language;
  auto data_rva = f.U32(data_entry), data_size = f.U32(data_entry + 4);
  if (!data_rva || !data_size) return std::nullopt;
  auto data = to_offset(*data_rva);
  if (!data) return std::nullopt;

  // VS_VERSIONINFO: three WORDs, the key "VS_VERSION_INFO" (16 wide characters), padding to a
  // 32-bit boundary, then the fixed file information.
  auto value_length = f.U16(*data + 2);
  uint64_t fixed = *data + 40;
  if (!value_length || *value_length < 52 || *data_size < 40 + 52) return std::nullopt;
  static const char kKey[] = "VS_VERSION_INFO";
  for (int i = 0; i < 15; ++i) {
    auto c = f.U16(*data + 6 + 2 * i);
    if (!c || *c != static_cast<uint8_t>(kKey[i])) return std::nullopt;
  }
  auto sig = f.U32(fixed), ms = f.U32(fixed + 8), ls = f.U32(fixed + 12);
  if (!sig || *sig != kFixedFileInfoSignature || !ms || !ls) return std::nullopt;
  if (*ls == kNoFileVersion) return std::nullopt;
  return TDataFileVersion{*ls, *ms};
}

std::optional<TDataFileVersion> ReadPeFileVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::error_code ec;
  uint64_t size = fs::file_size(fs::path(path), ec);
  if (ec) return std::nullopt;
  ReadAt read = [&](uint64_t offset, void* buffer, size_t count) -> size_t {
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    in.read(static_cast<char*>(buffer), static_cast<std::streamsize>(count));
    return static_cast<size_t>(in.gcount());
  };
  return ReadPeFileVersion(read, size);
}

}  // namespace vantrell::vpack
