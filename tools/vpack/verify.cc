#include "tools/vpack/verify.h"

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

VerifyReport VerifyPackage(const std::string& path, const std::function<void(uint64_t, uint64_t)>& progress) {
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
  uint64_t done = 0;
  auto check = [&](size_t i, uint64_t size, uint32_t crc) {
    std::string name = "data file " + std::to_string(i) + " (" + Printable(DataFileNameOf(*p, i)) + ")";
    if (size != d.DataFileSizes[i])
      report.Faults.push_back(name + " holds " + std::to_string(size) + " bytes, but the script says " +
                              std::to_string(d.DataFileSizes[i]));
    else if (crc != d.DataFileCrcs[i])
      report.Faults.push_back(name + " has the CRC-32 " + Hex(crc) + ", but the script says " + Hex(d.DataFileCrcs[i]));
  };
  for (size_t i = 0; i < d.Count(); ++i) {
    std::string name = "data file " + std::to_string(i) + " (" + Printable(DataFileNameOf(*p, i)) + ")";
    if (i < h) {
      const HeaderFileContent& content = p->HeaderFiles[i];
      // The engine refuses to extract a header file of such a name at start-up.
      if (auto problem = HeaderFileNameProblem(content.Name)) report.Faults.push_back(name + ": " + Printable(*problem));
      if (d.DataFilePositions[i] != kNoEntry)
        report.Faults.push_back(name + " is a header file, but the script gives it the entry position " +
                                std::to_string(d.DataFilePositions[i]));
      try {
        EntryCheck c = ReadHeaderFile(*p, i, true, nullptr);
        check(i, c.Size, c.Crc);
        report.Bytes += c.Size;
      } catch (const std::exception& e) {
        report.Faults.push_back(name + " cannot be read: " + DescribeReadError(e));
      }
    } else if (d.DataFilePositions[i] < 0) {
      report.Faults.push_back(name + " has no entry (position " + std::to_string(d.DataFilePositions[i]) +
                              "), but only header files may lack one");
    } else {
      try {
        EntryCheck c = ReadEntry(p->Reader, static_cast<uint32_t>(d.DataFilePositions[i]), d.DataFileSizes[i], true,
                                 [&](const char*, size_t n) {
                                   done += n;
                                   if (progress) progress(done, total);
                                 });
        check(i, c.Size, c.Crc);
        report.Bytes += c.Size;
      } catch (const std::exception& e) {
        report.Faults.push_back(name + " cannot be read: " + DescribeReadError(e));
      }
    }
    ++report.DataFiles;
  }
  return report;
}

}  // namespace vantrell::vpack
