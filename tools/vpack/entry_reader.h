#pragma once
// Reads one data file's entry (or a header file's block, which has the same form) through the
// engine's streams, in 64 KiB pieces; and runs such reads on several threads, each with its own
// reader of the package, handing the outcomes back in order.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/package/package.h"

namespace vantrell::vpack {

inline constexpr int32_t kPieceBytes = 65536;

struct EntryCheck {
  uint64_t Size = 0;
  uint32_t Crc = 0;
};

// Seeks to `position` and hands every inflated piece to `piece`; returns the size and CRC-32 of
// what was delivered. An entry that inflates to more than `limit` bytes (the size the script
// states) is damaged: EPackageDamaged is thrown before the piece that would pass the limit is
// handed on, so a small entry cannot fill a disk. Throws the streams' errors too.
EntryCheck ReadEntry(Package& package, uint32_t position, uint64_t limit, bool crc,
                     const std::function<void(const char*, size_t)>& piece);

// How many entries a worker may inflate ahead of the one taken next: enough that one large entry
// does not leave the others idle, little enough that their outcomes stay a short queue.
inline constexpr size_t kEntriesAheadPerWorker = 32;

// The number of threads to use for `requested` (0: every core).
int WorkerCount(int requested);

// Runs work(worker, job) for jobs 0 .. count-1 on `threads` threads (worker is 0 .. threads-1; one
// thread: all on the calling thread) and calls take(job, error) on the calling thread for every
// job in order, with what work threw (or null). Jobs start in order and at most `window` ahead of
// the next one taken, so what waits to be taken stays bounded. A false from take stops: no later
// job is taken, the jobs under way finish, and ForEachInOrder returns. Exceptions of take pass
// through once every thread has ended. `tick`, when given, runs on the calling thread now and then
// while it waits (for progress).
void ForEachInOrder(size_t count, int threads, size_t window, const std::function<void(int, size_t)>& work,
                    const std::function<bool(size_t, std::exception_ptr)>& take,
                    const std::function<void()>& tick = nullptr);

// One reader of the package per worker, each with its own files, opened when first used: an
// entry may continue over several volumes, so workers cannot share a position.
class PackageReaders {
 public:
  PackageReaders(std::string path, int workers);
  ~PackageReaders();
  // The reader of `worker`, opened on volume 1. Throws the reader's errors.
  Package& Of(int worker);

 private:
  struct Reader;
  std::string path_;
  std::vector<std::unique_ptr<Reader>> readers_;
};

// A sentence part that says why an entry could not be read ("its compressed data is damaged").
std::string DescribeReadError(const std::exception& e);

}  // namespace vantrell::vpack
