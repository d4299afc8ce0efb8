#include "tools/vpack/extract.h"

#include <cstdio>
#include <filesystem>

#include <zlib.h>

#include "core/util/exceptions.h"
#include "tools/vpack/entry_reader.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/text.h"

namespace fs = std::filesystem;

namespace vantrell::vpack {
namespace {

bool IsDeviceName(const std::string& name) {
  std::string stem = FoldCase(name.substr(0, name.find('.')));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  static const char* kDevices[] = {"con", "prn", "aux", "nul", "conin$", "conout$"};
  for (const char* d : kDevices)
    if (stem == d) return true;
  return stem.size() == 4 && (stem.compare(0, 3, "com") == 0 || stem.compare(0, 3, "lpt") == 0) &&
         stem[3] >= '0' && stem[3] <= '9';
}

class OutputFile {
 public:
  explicit OutputFile(const fs::path& path) : path_(path) {
    std::error_code ec;
    // Never write through a link that was already there: replace the link itself.
    if (fs::is_symlink(fs::symlink_status(path, ec))) fs::remove(path, ec);
    file_ = std::fopen(path.string().c_str(), "wb");
    if (!file_) throw EInOutError("Cannot create " + path.string());
  }
  ~OutputFile() {
    if (file_) std::fclose(file_);
  }
  void Write(const char* data, size_t n) {
    if (std::fwrite(data, 1, n, file_) != n) throw EInOutError("Cannot write " + path_.string());
  }
  void Close() {
    int result = std::fclose(file_);
    file_ = nullptr;
    if (result != 0) throw EInOutError("Cannot write " + path_.string());
  }

 private:
  fs::path path_;
  std::FILE* file_ = nullptr;
};

}  // namespace

std::string SafeFileName(const std::string& name, size_t index, std::set<std::string>& used) {
  std::string safe;
  for (char c : name) {
    auto b = static_cast<uint8_t>(c);
    bool bad = b < 0x20 || c == '\\' || c == '/' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
               c == '>' || c == '|';
    safe.push_back(bad ? '_' : c);
  }
  while (!safe.empty() && (safe.back() == ' ' || safe.back() == '.')) safe.pop_back();
  if (safe.empty() || safe.find_first_not_of('.') == std::string::npos) safe = "data file " + std::to_string(index);
  if (IsDeviceName(safe)) safe = "_" + safe;
  std::string candidate = safe;
  size_t point = safe.rfind('.');
  if (point == 0) point = std::string::npos;
  for (int k = 2; !used.insert(FoldCase(candidate)).second; ++k)
    candidate = point == std::string::npos ? safe + " (" + std::to_string(k) + ")"
                                           : safe.substr(0, point) + " (" + std::to_string(k) + ")" + safe.substr(point);
  return candidate;
}

std::vector<ExtractedFile> ExtractPackage(const std::string& path, const std::string& dir,
                                          const ExtractOptions& options) {
  std::unique_ptr<OpenedPackage> p = OpenPackage(path);
  const TDataFiles& d = p->Script.DataFiles;
  const size_t h = p->HeaderFiles.size();
  fs::path folder = fs::path(dir);
  fs::create_directories(folder);
  uint64_t total = 0, done = 0;
  for (uint32_t size : d.DataFileSizes) total += size;
  std::set<std::string> used;
  std::vector<ExtractedFile> written;
  std::vector<std::string> faults;
  for (size_t i = 0; i < d.Count(); ++i) {
    std::string stored = DataFileNameOf(*p, i);
    std::string safe = SafeFileName(stored, i, used);
    // The converted name is only for this machine's file system; the package keeps its own.
    fs::path target = folder / PathFromUtf8(AnsiToUtf8(safe));
    OutputFile out(target);
    uint64_t size = 0;
    uint32_t crc = 0;
    if (i < h) {
      const HeaderFileContent& content = p->HeaderFiles[i];
      if (!content.Bytes) throw EPackageDamaged("Header file " + stored + ": " + content.Error);
      out.Write(content.Bytes->data(), content.Bytes->size());
      size = content.Bytes->size();
      crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.Bytes->data()),
                                        static_cast<uInt>(content.Bytes->size())));
      done += size;
    } else {
      if (d.DataFilePositions[i] < 0) throw EPackageDamaged("Data file " + std::to_string(i) + " has no entry");
      EntryCheck c = ReadEntry(p->Reader, static_cast<uint32_t>(d.DataFilePositions[i]), options.CheckCrc,
                               [&](const char* data, size_t n) {
                                 out.Write(data, n);
                                 done += n;
                                 if (options.Progress) options.Progress(done, total);
                               });
      size = c.Size;
      crc = c.Crc;
    }
    out.Close();
    written.push_back({i, stored, target.string()});
    if (size != d.DataFileSizes[i] || (options.CheckCrc && crc != d.DataFileCrcs[i]))
      faults.push_back(safe);
  }
  if (!faults.empty()) {
    std::string list;
    for (const std::string& f : faults) list += (list.empty() ? "" : ", ") + AnsiToUtf8(f);
    throw EPackageDamaged("These files differ from the package's record of them (size or CRC-32): " + list);
  }
  return written;
}

}  // namespace vantrell::vpack
