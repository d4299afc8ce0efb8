#include "tools/vpack/verify.h"

#include <atomic>

#include <zlib.h>

#include "core/files/temp_names.h"
#include "core/util/exceptions.h"
#include "tools/vpack/entry_reader.h"
#include "tools/vpack/inspect.h"
#include "tools/vpack/message_table.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/text.h"

namespace vantrell::vpack {
namespace {

std::string Hex(uint32_t v) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08X", v);
  return buffer;
}

}  // namespace

VerifyReport VerifyPackage(const std::string& path, const std::function<void(uint64_t, uint64_t)>& progress,
                           int threads) {
  VerifyReport report;
  std::unique_ptr<OpenedPackage> p;
  try {
    p = OpenPackage(path);
  } catch (const std::exception& e) {
    report.Faults.push_back("the header or the script cannot be read: " + DescribeReadError(e));
    return report;
  }
  // The package's own texts reach these sentences: they are shown with their controls escaped.
  for (const std::string& problem : MessageTableProblems(p->Header.messages_text))
    report.Faults.push_back(Printable(problem));
  for (const std::string& fault : FindScriptFaults(p->Script)) report.Faults.push_back(Printable(fault));

  const TDataFiles& d = p->Script.DataFiles;
  const size_t h = p->HeaderFiles.size();
  uint64_t total = 0;
  for (uint32_t size : d.DataFileSizes) total += size;

  // Entries are inflated on the workers; the faults are written here, in data-file order.
  const int workers = WorkerCount(threads);
  const size_t window = static_cast<size_t>(workers) * kEntriesAheadPerWorker;
  PackageReaders readers(path, workers);
  std::vector<EntryCheck> checks(window);  // entry j's outcome waits in checks[j % window]
  std::atomic<uint64_t> done{0};
  uint64_t shown = 0;
  auto show = [&] {
    uint64_t now = done.load(std::memory_order_relaxed);
    if (progress && now != shown) progress(shown = now, total);
  };
  auto read = [&](int worker, size_t i) {
    std::optional<EntryPlace> place = EntryPlaceOf(*p, i);
    if (!place) return;
    Package& reader = workers == 1 ? p->Reader : readers.Of(worker);
    // Header files are not part of the progress, which counts the entries' bytes.
    std::function<void(const char*, size_t)> piece;
    if (i >= h)
      piece = [&](const char*, size_t n) {
        done.fetch_add(n, std::memory_order_relaxed);
        if (workers == 1) show();
      };
    checks[i % window] = ReadEntry(reader, place->Position, place->Limit, true, piece);
  };
  auto take = [&](size_t i, std::exception_ptr error) {
    std::string name = "data file " + std::to_string(i) + " (" + Printable(DataFileNameOf(*p, i)) + ")";
    if (i < h) {
      const HeaderFileContent& content = p->HeaderFiles[i];
      // The engine refuses to extract a header file of such a name at start-up.
      if (auto problem = HeaderFileNameProblem(content.Name)) report.Faults.push_back(name + ": " + Printable(*problem));
      if (d.DataFilePositions[i] != kNoEntry)
        report.Faults.push_back(name + " is a header file, but the script gives it the entry position " +
                                std::to_string(d.DataFilePositions[i]));
    } else if (d.DataFilePositions[i] < 0) {
      report.Faults.push_back(name + " has no entry (position " + std::to_string(d.DataFilePositions[i]) +
                              "), but only header files may lack one");
      ++report.DataFiles;
      return true;
    }
    if (error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        report.Faults.push_back(name + " cannot be read: " + DescribeReadError(e));
      }
    } else {
      const EntryCheck& c = checks[i % window];
      if (c.Size != d.DataFileSizes[i])
        report.Faults.push_back(name + " holds " + std::to_string(c.Size) + " bytes, but the script says " +
                                std::to_string(d.DataFileSizes[i]));
      else if (c.Crc != d.DataFileCrcs[i])
        report.Faults.push_back(name + " has the CRC-32 " + Hex(c.Crc) + ", but the script says " +
                                Hex(d.DataFileCrcs[i]));
      report.Bytes += c.Size;
    }
    ++report.DataFiles;
    return true;
  };
  ForEachInOrder(d.Count(), workers, window, read, take, show);
  return report;
}

}  // namespace vantrell::vpack
