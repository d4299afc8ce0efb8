#include "tools/vpack/compressor.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include <zlib.h>

#include "core/util/exceptions.h"

namespace vantrell::vpack {
namespace {

constexpr size_t kDictionary = 32768;
// How far the workers may run ahead of the writer, in the bytes the units taken but not yet written
// hold; a unit counts some bytes more than its data, so that many small files stay bounded too.
constexpr uint64_t kBytesAhead = uint64_t(64) << 20;
constexpr uint64_t kBytesPerUnit = 4096;

// One piece of one file.
struct Unit {
  size_t File;
  uint64_t Offset;
  size_t Length;
  bool First;
  bool Last;
};

struct UnitResult {
  std::string Bytes;
  uint32_t Crc = 0;
  uint32_t Adler = 1;
  std::exception_ptr Error;
  bool Done = false;
};

std::string ReadRange(const std::string& path, uint64_t offset, size_t length, uint64_t expected_size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EInOutError("Cannot open " + path);
  in.seekg(static_cast<std::streamoff>(offset));
  std::string data(length, '\0');
  in.read(data.data(), static_cast<std::streamsize>(length));
  if (static_cast<size_t>(in.gcount()) != length) throw EInOutError(path + " changed while the package was built");
  if (offset + length == expected_size && in.peek() != std::char_traits<char>::eof())
    throw EInOutError(path + " changed while the package was built");
  return data;
}

// Stored deflate blocks of `data`, the last one final when `last`.
std::string StoredBlocks(const char* data, size_t length, bool last) {
  std::string out;
  size_t done = 0;
  do {
    size_t n = std::min<size_t>(length - done, 65535);
    bool final_block = last && done + n == length;
    out.push_back(final_block ? 1 : 0);
    out.push_back(static_cast<char>(n & 0xFF));
    out.push_back(static_cast<char>(n >> 8));
    out.push_back(static_cast<char>(~n & 0xFF));
    out.push_back(static_cast<char>((~n >> 8) & 0xFF));
    out.append(data + done, n);
    done += n;
  } while (done < length);
  return out;
}

size_t StoredSize(size_t length) { return length + 5 * std::max<size_t>(1, (length + 65534) / 65535); }

// Raw deflate data of one piece; ends byte-aligned (sync flush) unless it is the last.
std::string DeflatePiece(const std::string& input, size_t dictionary, int level, bool last) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) throw ECompressionError(kZlibErrorText);
  const auto* in = reinterpret_cast<const Bytef*>(input.data());
  if (dictionary > 0 && deflateSetDictionary(&z, in, static_cast<uInt>(dictionary)) != Z_OK) {
    deflateEnd(&z);
    throw ECompressionError(kZlibErrorText);
  }
  size_t length = input.size() - dictionary;
  std::string out(deflateBound(&z, static_cast<uLong>(length)) + 16, '\0');
  z.next_in = const_cast<Bytef*>(in + dictionary);
  z.avail_in = static_cast<uInt>(length);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  int result = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  size_t produced = out.size() - z.avail_out;
  deflateEnd(&z);
  if (result != (last ? Z_STREAM_END : Z_OK) || z.avail_in != 0) throw ECompressionError(kZlibErrorText);
  out.resize(produced);
  if (out.size() > StoredSize(length)) return StoredBlocks(input.data() + dictionary, length, last);
  return out;
}

std::string ZlibHeader(int level) {
  int flevel = level >= 7 ? 3 : level == 6 ? 2 : level >= 2 ? 1 : 0;
  unsigned cmf = 0x78, flg = static_cast<unsigned>(flevel) << 6;
  flg += 31 - (cmf * 256 + flg) % 31;
  return {static_cast<char>(cmf), static_cast<char>(flg)};
}

uint32_t Crc(const std::string& data, size_t from) {
  uLong crc = crc32(0, Z_NULL, 0);
  for (size_t p = from; p < data.size();) {
    size_t n = std::min<size_t>(data.size() - p, 1u << 30);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(data.data() + p), static_cast<uInt>(n));
    p += n;
  }
  return static_cast<uint32_t>(crc);
}

UnitResult CompressUnit(const Unit& u, const FileToCompress& f, int level) {
  UnitResult r;
  if (level > 9) {
    std::string data = ReadRange(f.Path, 0, u.Length, f.Size);
    r.Bytes = CompressHighLevel(data, level);
    r.Crc = Crc(data, 0);
    return r;
  }
  size_t dictionary = static_cast<size_t>(std::min<uint64_t>(u.Offset, kDictionary));
  std::string data = ReadRange(f.Path, u.Offset - dictionary, dictionary + u.Length, f.Size);
  r.Bytes = DeflatePiece(data, dictionary, level, u.Last);
  r.Crc = Crc(data, dictionary);
  r.Adler = static_cast<uint32_t>(
      adler32(1, reinterpret_cast<const Bytef*>(data.data() + dictionary), static_cast<uInt>(u.Length)));
  return r;
}

std::vector<Unit> PlanUnits(const std::vector<FileToCompress>& files, int level) {
  std::vector<Unit> units;
  for (size_t i = 0; i < files.size(); ++i) {
    uint64_t size = files[i].Size;
    if (level > 9) {
      units.push_back({i, 0, static_cast<size_t>(size), true, true});
      continue;
    }
    uint64_t offset = 0;
    do {
      size_t n = static_cast<size_t>(std::min<uint64_t>(size - offset, kPieceSize));
      units.push_back({i, offset, n, offset == 0, offset + n == size});
      offset += n;
    } while (offset < size);
  }
  return units;
}

// Hands the units' results to the sink in order, joining the pieces of one entry.
class Assembler {
 public:
  Assembler(EntrySink& sink, int level) : sink_(sink), level_(level) {}
  void Take(const Unit& u, UnitResult& r) {
    if (u.First) {
      sink_.BeginEntry(u.File);
      crc_ = crc32(0, Z_NULL, 0);
      adler_ = 1;
      compressed_ = 0;
      if (level_ <= 9) Emit(ZlibHeader(level_));
    }
    Emit(r.Bytes);
    crc_ = crc32_combine(crc_, r.Crc, static_cast<z_off_t>(u.Length));
    if (level_ <= 9) adler_ = adler32_combine(adler_, r.Adler, static_cast<z_off_t>(u.Length));
    if (u.Last) {
      if (level_ <= 9)
        Emit({static_cast<char>(adler_ >> 24), static_cast<char>(adler_ >> 16), static_cast<char>(adler_ >> 8),
              static_cast<char>(adler_)});
      sink_.EndEntry(u.File, static_cast<uint32_t>(level_ > 9 ? r.Crc : crc_), compressed_);
    }
  }

 private:
  void Emit(const std::string& bytes) {
    sink_.EntryBytes(bytes);
    compressed_ += bytes.size();
  }
  EntrySink& sink_;
  int level_;
  uLong crc_ = 0;
  uLong adler_ = 1;
  uint64_t compressed_ = 0;
};

}  // namespace

void CompressFiles(const std::vector<FileToCompress>& files, const CompressOptions& options, EntrySink& sink) {
  const int level = options.Level;
  if (level < 1 || level > kHighestLevel) throw Exception("The level must lie between 1 and 12");
  if (level > 9 && !HighLevelsAvailable()) CompressHighLevel({}, level);
  std::vector<Unit> units = PlanUnits(files, level);
  Assembler assembler(sink, level);
  auto progress = [&](const Unit& u) {
    if (options.Progress) options.Progress(u.Length);
  };

  if (options.Threads <= 1) {
    for (const Unit& u : units) {
      UnitResult r = CompressUnit(u, files[u.File], level);
      assembler.Take(u, r);
      progress(u);
    }
    return;
  }

  // Workers take units in order but stay within a window ahead of the writer, so memory is
  // bounded by the window whatever the package's size. The window is counted in the bytes the units
  // hold (a unit's input while it is deflated, its output once done), not in units: a slow unit at
  // its head must leave the other threads enough work to go on with, however small their files.
  const uint64_t budget = std::max<uint64_t>(kBytesAhead, uint64_t(options.Threads) * 4 * kPieceSize);
  auto held = [&](uint64_t bytes) { return bytes + kBytesPerUnit; };
  std::vector<UnitResult> results(units.size());
  std::mutex mutex;
  // Workers wait for room in the window, the writer for the unit it takes next: each is woken
  // only by what it waits for.
  std::condition_variable room, arrived;
  size_t next = 0, delivered = 0;
  uint64_t bytes_held = 0;
  bool stop = false;

  auto worker = [&] {
    for (;;) {
      size_t u;
      {
        std::unique_lock lock(mutex);
        room.wait(lock, [&] {
          return stop || next >= units.size() || bytes_held == 0 ||
                 bytes_held + held(units[next].Length) <= budget;
        });
        if (stop || next >= units.size()) return;
        u = next++;
        bytes_held += held(units[u].Length);
      }
      UnitResult r;
      try {
        r = CompressUnit(units[u], files[units[u].File], level);
      } catch (...) {
        r.Error = std::current_exception();
      }
      // A result counts as at most its input: stored data runs a few bytes longer.
      const uint64_t output = std::min<uint64_t>(units[u].Length, r.Bytes.size());
      bool awaited;
      {
        std::lock_guard lock(mutex);
        bytes_held -= units[u].Length - output;
        r.Done = true;
        results[u] = std::move(r);
        awaited = u == delivered;
      }
      if (awaited) arrived.notify_one();
      if (output < units[u].Length) room.notify_one();
    }
  };

  std::vector<std::thread> threads;
  for (int i = 0; i < options.Threads; ++i) threads.emplace_back(worker);
  auto finish = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    room.notify_all();
    for (std::thread& t : threads) t.join();
  };
  try {
    for (size_t u = 0; u < units.size(); ++u) {
      UnitResult r;
      {
        std::unique_lock lock(mutex);
        arrived.wait(lock, [&] { return results[u].Done; });
        r = std::move(results[u]);
        results[u] = UnitResult{};
      }
      if (r.Error) std::rethrow_exception(r.Error);
      assembler.Take(units[u], r);
      progress(units[u]);
      {
        std::lock_guard lock(mutex);
        ++delivered;
        bytes_held -= held(std::min<uint64_t>(units[u].Length, r.Bytes.size()));
      }
      room.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}

std::string CompressBytes(const std::string& data, int level) {
  if (level > 9) return CompressHighLevel(data, level);
  std::string out = ZlibHeader(level);
  for (uint64_t offset = 0;;) {
    size_t n = static_cast<size_t>(std::min<uint64_t>(data.size() - offset, kPieceSize));
    size_t dictionary = static_cast<size_t>(std::min<uint64_t>(offset, kDictionary));
    bool last = offset + n == data.size();
    out += DeflatePiece(data.substr(offset - dictionary, dictionary + n), dictionary, level, last);
    offset += n;
    if (last) break;
  }
  uint32_t adler = static_cast<uint32_t>(adler32(1, reinterpret_cast<const Bytef*>(data.data()),
                                                 static_cast<uInt>(data.size())));
  out += {static_cast<char>(adler >> 24), static_cast<char>(adler >> 16), static_cast<char>(adler >> 8),
          static_cast<char>(adler)};
  return out;
}

}  // namespace vantrell::vpack
