#include "tools/vpack/extract.h"

#include <cstdio>
#include <filesystem>

#include <zlib.h>

#include "core/files/file_names.h"
#include "core/util/exceptions.h"
#include "tools/vpack/entry_reader.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/text.h"

namespace fs = std::filesystem;

namespace vantrell::vpack {
namespace {

class OutputFile {
 public:
  explicit OutputFile(const fs::path& path) : path_(path) {
    std::error_code ec;
    // Never write through what was already there: a symbolic or a hard link is replaced by a new
    // file, like any other file of that name.
    fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_directory(status)) throw EInOutError("Cannot create " + path.string() + ": it is a folder");
    if (fs::exists(status) && !fs::remove(path, ec))
      throw EInOutError("Cannot replace " + path.string() + ": " + ec.message());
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

// Removes what a failed extract wrote, unless it is kept.
class WrittenFiles {
 public:
  explicit WrittenFiles(const fs::path& folder) : folder_(folder) {
    std::error_code ec;
    made_folder_ = !fs::exists(folder, ec);
  }
  ~WrittenFiles() {
    if (kept_) return;
    std::error_code ec;
    for (const fs::path& p : paths_) fs::remove(p, ec);
    if (made_folder_) fs::remove(folder_, ec);  // only when empty
  }
  void Add(const fs::path& p) { paths_.push_back(p); }
  void Keep() { kept_ = true; }

 private:
  fs::path folder_;
  bool made_folder_ = false;
  bool kept_ = false;
  std::vector<fs::path> paths_;
};

size_t Utf8Length(const std::string& ansi) { return AnsiToUtf8(ansi).size(); }

// `stem` + `suffix` + `extension`, the stem cut until the UTF-8 of the whole fits.
std::string Fitted(std::string stem, const std::string& suffix, std::string extension, bool& cut) {
  // An extension too long to keep is cut as part of the stem.
  if (Utf8Length(extension) > kMaxFileNameBytes / 4) {
    stem += extension;
    extension.clear();
  }
  while (!stem.empty() && Utf8Length(stem + suffix + extension) > kMaxFileNameBytes) {
    stem.pop_back();
    cut = true;
  }
  while (cut && !stem.empty() && extension.empty() && suffix.empty() && (stem.back() == ' ' || stem.back() == '.'))
    stem.pop_back();
  return stem + suffix + extension;
}

}  // namespace

std::string SafeFileName(const std::string& name, size_t index, std::set<std::string>& used, bool* shortened) {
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
  size_t point = safe.rfind('.');
  if (point == 0) point = std::string::npos;
  const std::string stem = point == std::string::npos ? safe : safe.substr(0, point);
  const std::string extension = point == std::string::npos ? "" : safe.substr(point);
  bool cut = false;
  std::string candidate = Fitted(stem, "", extension, cut);
  for (int k = 2; !used.insert(FoldCase(candidate)).second; ++k)
    candidate = Fitted(stem, " (" + std::to_string(k) + ")", extension, cut);
  if (shortened) *shortened = cut;
  return candidate;
}

std::vector<ExtractedFile> ExtractPackage(const std::string& path, const std::string& dir,
                                          const ExtractOptions& options) {
  std::unique_ptr<OpenedPackage> p = OpenPackage(path);
  const TDataFiles& d = p->Script.DataFiles;
  const size_t h = p->HeaderFiles.size();
  fs::path folder = fs::path(dir);
  WrittenFiles written_files(folder);
  fs::create_directories(folder);
  uint64_t total = 0, done = 0;
  for (uint32_t size : d.DataFileSizes) total += size;
  std::set<std::string> used;
  std::vector<ExtractedFile> written;
  for (size_t i = 0; i < d.Count(); ++i) {
    const std::string stored = DataFileNameOf(*p, i);
    const std::string label = "data file " + std::to_string(i) + " (" + Printable(stored) + ")";
    bool shortened = false;
    std::string safe = SafeFileName(stored, i, used, &shortened);
    // The converted name is only for this machine's file system; the package keeps its own.
    fs::path target = folder / PathFromUtf8(AnsiToUtf8(safe));
    if (shortened && options.Warning)
      options.Warning(label + ": the name is too long for the file system; written as " + Printable(safe));
    EntryCheck c;
    try {
      if (i >= h && d.DataFilePositions[i] < 0)
        throw EPackageDamaged("it has no entry (position " + std::to_string(d.DataFilePositions[i]) + ")");
      written_files.Add(target);
      OutputFile out(target);
      auto piece = [&](const char* data, size_t n) {
        out.Write(data, n);
        done += n;
        if (options.Progress) options.Progress(done, total);
      };
      c = i < h ? ReadHeaderFile(*p, i, options.CheckCrc, piece)
                : ReadEntry(p->Reader, static_cast<uint32_t>(d.DataFilePositions[i]), d.DataFileSizes[i],
                            options.CheckCrc, piece);
      out.Close();
    } catch (const EInOutError& e) {
      throw EInOutError(label + ": " + e.Message());
    } catch (const std::exception& e) {
      throw EPackageDamaged(label + " cannot be read: " + DescribeReadError(e));
    }
    if (c.Size != d.DataFileSizes[i])
      throw EPackageDamaged(label + " holds " + std::to_string(c.Size) + " bytes, but the script says " +
                            std::to_string(d.DataFileSizes[i]));
    if (options.CheckCrc && c.Crc != d.DataFileCrcs[i])
      throw EPackageDamaged(label + " differs from the CRC-32 the script states");
    written.push_back({i, stored, target.string()});
  }
  written_files.Keep();
  return written;
}

}  // namespace vantrell::vpack
