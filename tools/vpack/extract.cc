#include "tools/vpack/extract.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

#include <zlib.h>

#include "core/files/file_names.h"
#include "core/util/exceptions.h"
#include "tools/vpack/entry_reader.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/text.h"

namespace fs = std::filesystem;

namespace vantrell::vpack {
namespace {

// Entries are written under a temporary name and moved into place when they are complete.
class OutputFile {
 public:
  // `shown` is the destination, which the messages name.
  OutputFile(const fs::path& path, const fs::path& shown) : shown_(shown) {
    file_ = std::fopen(path.string().c_str(), "wb");
    if (!file_) throw EInOutError("Cannot create " + shown.string());
  }
  // Takes a file just created; `file` may be null when that failed.
  OutputFile(std::FILE* file, const fs::path& shown) : shown_(shown), file_(file) {
    if (!file_) throw EInOutError("Cannot create " + shown.string());
  }
  ~OutputFile() {
    if (file_) std::fclose(file_);
  }
  void Write(const char* data, size_t n) {
    if (std::fwrite(data, 1, n, file_) != n) throw EInOutError("Cannot write " + shown_.string());
  }
  void Close() {
    int result = std::fclose(file_);
    file_ = nullptr;
    if (result != 0) throw EInOutError("Cannot write " + shown_.string());
  }

 private:
  fs::path shown_;
  std::FILE* file_ = nullptr;
};

#ifndef O_BINARY
#define O_BINARY 0
#endif

// Opens `path` as a new file, or returns null when anything is there already (even a dangling
// link) or it cannot be created: then the entry takes the way through the partial folder, which
// replaces what is there and reports what fails.
std::FILE* CreateNew(const fs::path& path) {
  int fd = ::open(path.string().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_BINARY, 0666);
  if (fd < 0) return nullptr;
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    ::close(fd);
    std::error_code ec;
    fs::remove(path, ec);
  }
  return file;
}

// Never write through what was already there: a symbolic or a hard link is replaced by a new
// file, like any other file of that name.
void MakeWay(const fs::path& path) {
  std::error_code ec;
  fs::file_status status = fs::symlink_status(path, ec);
  if (fs::is_directory(status)) throw EInOutError("Cannot create " + path.string() + ": it is a folder");
  if (fs::exists(status) && !fs::remove(path, ec))
    throw EInOutError("Cannot replace " + path.string() + ": " + ec.message());
}

// The folder of the files still being written, inside the destination so that moving one into
// place is a rename; it goes with whatever is left in it. Its name is none the package uses.
class PartialFolder {
 public:
  PartialFolder(const fs::path& folder, const std::set<std::string>& used) {
    for (int k = 1; path_.empty(); ++k) {
      std::string name = ".vpack-partial-" + std::to_string(k);
      fs::path candidate = folder / name;
      std::error_code ec;
      if (used.count(FoldCase(name)) || fs::exists(fs::symlink_status(candidate, ec))) continue;
      if (!fs::create_directory(candidate, ec) || ec)
        throw EInOutError("Cannot create " + candidate.string() + ": " + ec.message());
      path_ = candidate;
    }
  }
  ~PartialFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  fs::path Of(size_t index) const { return path_ / std::to_string(index); }

 private:
  fs::path path_;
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
  void Add(const fs::path& p) {
    std::lock_guard lock(mutex_);
    paths_.push_back(p);
  }
  void Keep() { kept_ = true; }

 private:
  fs::path folder_;
  bool made_folder_ = false;
  bool kept_ = false;
  std::mutex mutex_;  // workers add the files they create in place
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
  uint64_t total = 0;
  for (uint32_t size : d.DataFileSizes) total += size;

  // Names are chosen in data-file order, before any file is written.
  struct Target {
    std::string Stored, Label, Safe;
    fs::path Path;
    bool Shortened = false;
  };
  std::vector<Target> targets(d.Count());
  std::set<std::string> used;
  for (size_t i = 0; i < d.Count(); ++i) {
    Target& t = targets[i];
    t.Stored = DataFileNameOf(*p, i);
    t.Label = "data file " + std::to_string(i) + " (" + Printable(t.Stored) + ")";
    t.Safe = SafeFileName(t.Stored, i, used, &t.Shortened);
    // The converted name is only for this machine's file system; the package keeps its own.
    t.Path = folder / PathFromUtf8(AnsiToUtf8(t.Safe));
  }
  PartialFolder partial(folder, used);

  // Workers inflate entries; here they are checked in data-file order, so the outcome is that of
  // one entry after the other. An entry whose destination is free is written there at once: a
  // failure removes every file written anyway, and nothing else was there to keep. Otherwise it goes
  // into the partial folder and is moved into place at its turn, after what is there was removed.
  const int workers = WorkerCount(options.Threads);
  const size_t window = static_cast<size_t>(workers) * kEntriesAheadPerWorker;
  PackageReaders readers(path, workers);
  std::vector<EntryCheck> checks(window);  // entry j's outcome waits in checks[j % window]
  std::vector<char> in_place(window);      // and whether it was written at its destination
  std::atomic<uint64_t> done{0};
  uint64_t shown = 0;
  auto show = [&] {
    uint64_t now = done.load(std::memory_order_relaxed);
    if (options.Progress && now != shown) options.Progress(shown = now, total);
  };
  auto write = [&](int worker, size_t i) {
    in_place[i % window] = false;
    std::optional<EntryPlace> place = EntryPlaceOf(*p, i);
    if (!place) return;
    Package& reader = workers == 1 ? p->Reader : readers.Of(worker);
    const fs::path& target = targets[i].Path;
    std::FILE* created = CreateNew(target);
    if (created) written_files.Add(target);
    in_place[i % window] = created != nullptr;
    OutputFile out = created ? OutputFile(created, target) : OutputFile(partial.Of(i), target);
    auto piece = [&](const char* data, size_t n) {
      out.Write(data, n);
      done.fetch_add(n, std::memory_order_relaxed);
      if (workers == 1) show();
    };
    checks[i % window] = ReadEntry(reader, place->Position, place->Limit, options.CheckCrc, piece);
    out.Close();
  };
  std::vector<ExtractedFile> written;
  auto take = [&](size_t i, std::exception_ptr error) {
    const Target& t = targets[i];
    if (t.Shortened && options.Warning)
      options.Warning(t.Label + ": the name is too long for the file system; written as " + Printable(t.Safe));
    try {
      if (i >= h && d.DataFilePositions[i] < 0)
        throw EPackageDamaged("it has no entry (position " + std::to_string(d.DataFilePositions[i]) + ")");
      if (!in_place[i % window]) MakeWay(t.Path);
      if (error) std::rethrow_exception(error);
    } catch (const EInOutError& e) {
      throw EInOutError(t.Label + ": " + e.Message());
    } catch (const std::exception& e) {
      throw EPackageDamaged(t.Label + " cannot be read: " + DescribeReadError(e));
    }
    const EntryCheck& c = checks[i % window];
    if (c.Size != d.DataFileSizes[i])
      throw EPackageDamaged(t.Label + " holds " + std::to_string(c.Size) + " bytes, but the script says " +
                            std::to_string(d.DataFileSizes[i]));
    if (options.CheckCrc && c.Crc != d.DataFileCrcs[i])
      throw EPackageDamaged(t.Label + " differs from the CRC-32 the script states");
    if (!in_place[i % window]) {
      std::error_code ec;
      fs::rename(partial.Of(i), t.Path, ec);
      if (ec) throw EInOutError(t.Label + ": Cannot create " + t.Path.string() + ": " + ec.message());
      written_files.Add(t.Path);
    }
    written.push_back({i, t.Stored, t.Path.string()});
    return true;
  };
  ForEachInOrder(d.Count(), workers, window, write, take, show);
  written_files.Keep();
  return written;
}

}  // namespace vantrell::vpack
