#include "tools/vpack/entry_reader.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/package/entry_content.h"
#include "core/package/streams.h"
#include "core/util/exceptions.h"

namespace vantrell::vpack {

EntryCheck ReadEntry(Package& package, uint32_t position, uint64_t limit, bool crc,
                     const std::function<void(const char*, size_t)>& piece) {
  package.SeekPackage(position);
  TSetupDataFileStream entry(package);
  entry.ReadEntryLength();
  TDecompressionStream inflater(entry);
  // One buffer per thread for all its entries: freeing and allocating it for each entry makes the
  // allocator hand the memory back to the system and fetch it again, which costs the workers more
  // than inflating small entries.
  thread_local std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kPieceBytes);
  // The engine measures what it places by the same rule.
  EntryContent content(limit, crc);
  for (;;) {
    int32_t n = inflater.Read(buffer.get(), kPieceBytes);
    if (n <= 0) break;
    content.Count(buffer.get(), static_cast<size_t>(n));
    if (piece) piece(buffer.get(), static_cast<size_t>(n));
  }
  return EntryCheck{content.Size(), content.Crc()};
}

int WorkerCount(int requested) {
  if (requested > 0) return requested;
  return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

void ForEachInOrder(size_t count, int threads, size_t window, const std::function<void(int, size_t)>& work,
                    const std::function<bool(size_t, std::exception_ptr)>& take, const std::function<void()>& tick) {
  auto run = [&](int worker, size_t job) {
    try {
      work(worker, job);
    } catch (...) {
      return std::current_exception();
    }
    return std::exception_ptr();
  };
  if (threads <= 1 || count <= 1) {
    for (size_t job = 0; job < count; ++job) {
      std::exception_ptr error = run(0, job);
      if (tick) tick();
      if (!take(job, error)) return;
    }
    return;
  }

  // Job j waits in slot j % window; it may start only once job j - window has been taken.
  window = std::max<size_t>(window, 1);
  struct Slot {
    bool Done = false;
    std::exception_ptr Error;
  };
  std::vector<Slot> slots(window);
  std::mutex mutex;
  std::condition_variable may_start, finished;
  size_t next = 0, taken = 0;
  bool stop = false;

  auto worker = [&](int w) {
    for (;;) {
      size_t job;
      {
        std::unique_lock lock(mutex);
        may_start.wait(lock, [&] { return stop || next >= count || next < taken + window; });
        if (stop || next >= count) return;
        job = next++;
      }
      std::exception_ptr error = run(w, job);
      {
        std::lock_guard lock(mutex);
        slots[job % window] = {true, std::move(error)};
      }
      finished.notify_one();  // only the calling thread waits for it
    }
  };
  std::vector<std::thread> pool;
  const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(threads), count));
  for (int w = 0; w < n; ++w) pool.emplace_back(worker, w);
  auto end = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    may_start.notify_all();
    for (std::thread& t : pool) t.join();
  };

  try {
    for (size_t job = 0; job < count; ++job) {
      std::exception_ptr error;
      {
        std::unique_lock lock(mutex);
        Slot& slot = slots[job % window];
        while (!finished.wait_for(lock, std::chrono::milliseconds(50), [&] { return slot.Done; })) {
          if (!tick) continue;
          lock.unlock();
          tick();
          lock.lock();
        }
        error = std::move(slot.Error);
        slot = Slot{};
      }
      if (tick) tick();
      if (!take(job, error)) break;  // before its slot is freed: no job starts after a stop
      {
        std::lock_guard lock(mutex);
        ++taken;
      }
      may_start.notify_one();
    }
  } catch (...) {
    end();
    throw;
  }
  end();
}

struct PackageReaders::Reader {
  StdioVolumeHost Host;
  Package Reader{Host};
};

PackageReaders::PackageReaders(std::string path, int workers)
    : path_(std::move(path)), readers_(static_cast<size_t>(std::max(workers, 1))) {}

PackageReaders::~PackageReaders() = default;

Package& PackageReaders::Of(int worker) {
  std::unique_ptr<Reader>& r = readers_.at(static_cast<size_t>(worker));
  if (!r) {
    auto opened = std::make_unique<Reader>();
    opened->Reader.Open(path_);
    r = std::move(opened);
  }
  return r->Reader;
}

std::string DescribeReadError(const std::exception& e) {
  if (dynamic_cast<const EZlibError*>(&e)) return "its compressed data is damaged (zlib error)";
  return e.what();
}

}  // namespace vantrell::vpack
