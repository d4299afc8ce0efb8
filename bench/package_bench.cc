// Entry extraction through the package streams against a bare zlib inflate loop over the same
// bytes, single file and in 10 MB volumes; and the peak memory while streaming a large entry.
//
//   package_bench [entry MB = 256] [large entry MB = 1024] [work dir = /tmp]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "core/package/package.h"
#include "core/package/package_writer.h"
#include "core/package/streams.h"
#include "core/util/byte_order.h"

using namespace vantrell;
using Clock = std::chrono::steady_clock;

namespace {

// Mixed content: text runs, random bytes and repeats, so inflate does realistic work.
void FillChunk(std::string& chunk, std::mt19937& random) {
  chunk.clear();
  static const char* kWords[] = {"install ", "folder ", "package ", "\r\n", "registry ", "0x1F "};
  while (chunk.size() < (1u << 20)) {
    unsigned pick = random() % 10;
    if (pick < 6) {
      chunk += kWords[random() % 6];
    } else if (pick < 9) {
      for (int i = 0; i < 16; ++i) chunk.push_back(static_cast<char>(random()));
    } else {
      chunk.append(64, static_cast<char>(random()));
    }
  }
  chunk.resize(1u << 20);
}

// Writes one entry of `megabytes` MB, deflated on the fly, as a package; returns its position.
uint32_t WritePackage(const std::string& path, int32_t volume_size, size_t megabytes) {
  VolumeWriter writer(path, volume_size);
  writer.Write(EncodePackageHead(volume_size));
  uint32_t position = EntryStart(writer.Position(), volume_size);
  writer.PadTo(position);
  // Compress first into a temporary file to learn C, then copy behind the length.
  std::string temp = path + ".z";
  std::FILE* z = std::fopen(temp.c_str(), "w+b");
  z_stream stream{};
  deflateInit(&stream, 6);
  std::mt19937 random(42);
  std::string chunk;
  std::vector<unsigned char> out(1 << 20);
  uint64_t compressed = 0;
  for (size_t i = 0; i <= megabytes; ++i) {
    int flush = i == megabytes ? Z_FINISH : Z_NO_FLUSH;
    if (i < megabytes) FillChunk(chunk, random); else chunk.clear();
    stream.next_in = reinterpret_cast<Bytef*>(chunk.data());
    stream.avail_in = static_cast<uInt>(chunk.size());
    do {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      deflate(&stream, flush);
      size_t n = out.size() - stream.avail_out;
      std::fwrite(out.data(), 1, n, z);
      compressed += n;
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  std::string length;
  AppendI32(length, static_cast<int32_t>(compressed));
  writer.Write(length);
  std::rewind(z);
  size_t n;
  while ((n = std::fread(out.data(), 1, out.size(), z)) > 0) writer.Write(out.data(), n);
  std::fclose(z);
  std::remove(temp.c_str());
  writer.Finish();
  return position;
}

// Extracts through TSetupDataFileStream and TDecompressionStream in 64 KiB pieces to `sink`.
uint64_t ExtractWithStreams(const std::string& path, uint32_t position, std::FILE* sink) {
  StdioVolumeHost host;
  Package package(host);
  package.Open(path);
  package.SeekPackage(position);
  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  TDecompressionStream inflater(entry);
  std::vector<char> buffer(65536);
  uint64_t total = 0;
  int32_t n;
  while ((n = inflater.Read(buffer.data(), 65536)) > 0) {
    std::fwrite(buffer.data(), 1, static_cast<size_t>(n), sink);
    total += static_cast<uint64_t>(n);
  }
  return total;
}

// The limit: read the same compressed bytes with fread and inflate them, writing 64 KiB pieces.
uint64_t ExtractBare(const std::string& path, uint32_t position, int32_t volume_size, std::FILE* sink) {
  auto volume_name = [&](int k) { return k == 1 ? path : VolumeFileName(path, k); };
  int volume = volume_size > 0 ? static_cast<int>(position / volume_size) + 1 : 1;
  std::FILE* in = std::fopen(volume_name(volume).c_str(), "rb");
  std::fseek(in, volume_size > 0 ? position % volume_size : position, SEEK_SET);
  unsigned char length[4];
  if (std::fread(length, 1, 4, in) != 4) std::abort();
  uint64_t remaining = LoadU32(length);
  z_stream stream{};
  inflateInit(&stream);
  std::vector<unsigned char> input(65536), output(65536);
  uint64_t total = 0;
  int result = Z_OK;
  while (result != Z_STREAM_END) {
    if (stream.avail_in == 0) {
      size_t n = std::fread(input.data(), 1, std::min<uint64_t>(input.size(), remaining), in);
      if (n == 0) {
        std::fclose(in);
        in = std::fopen(volume_name(++volume).c_str(), "rb");
        continue;
      }
      remaining -= n;
      stream.next_in = input.data();
      stream.avail_in = static_cast<uInt>(n);
    }
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    result = inflate(&stream, Z_NO_FLUSH);
    if (result < 0) std::abort();
    size_t n = output.size() - stream.avail_out;
    std::fwrite(output.data(), 1, n, sink);
    total += n;
  }
  inflateEnd(&stream);
  std::fclose(in);
  return total;
}

template <typename F>
double Seconds(F f) {
  auto start = Clock::now();
  f();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void CompareOn(const std::string& label, const std::string& path, int32_t volume_size, size_t megabytes) {
  uint32_t position = WritePackage(path, volume_size, megabytes);
  std::FILE* sink = std::fopen("/dev/null", "wb");
  double best_streams = 1e9, best_bare = 1e9;
  for (int round = 0; round < 3; ++round) {
    best_bare = std::min(best_bare, Seconds([&] { ExtractBare(path, position, volume_size, sink); }));
    best_streams = std::min(best_streams, Seconds([&] { ExtractWithStreams(path, position, sink); }));
  }
  std::fclose(sink);
  std::printf("%-28s %5zu MB  streams %.3f s  bare inflate %.3f s  ratio %.3f\n", label.c_str(),
              megabytes, best_streams, best_bare, best_streams / best_bare);
}

}  // namespace

int main(int argc, char** argv) {
  size_t entry_mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 256;
  size_t large_mb = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1024;
  std::string dir = argc > 3 ? argv[3] : "/tmp";
  std::string single = dir + "/bench-single.pkg", split = dir + "/bench-split.pkg";

  CompareOn("single file", single, 0, entry_mb);
  CompareOn("10 MB volumes", split, 10 * 1000 * 1000, entry_mb);

  // Peak memory of a process that only streams the large entry.
  uint32_t position = WritePackage(single, 0, large_mb);
  pid_t child = fork();
  if (child == 0) {
    std::FILE* sink = std::fopen("/dev/null", "wb");
    ExtractWithStreams(single, position, sink);
    _exit(0);
  }
  int status;
  struct rusage usage;
  wait4(child, &status, 0, &usage);
  std::printf("streaming a %zu MB entry: peak resident memory %ld KiB\n", large_mb, usage.ru_maxrss);
  for (const std::string& p : {single, split}) {
    std::remove(p.c_str());
    for (int k = 2; k < 1000; ++k)
      if (std::remove(VolumeFileName(p, k).c_str()) != 0) break;
  }
  return 0;
}
