/*
 * Opens a package, reads it in stored order up to the entries, and then answers where each data
 * file lies and what it is called. OpenPackage fills an OpenedPackage, which the lookups below
 * depend on. Data file indices count the header files first and the script's other data files
 * after them.
 */
#include "tools/vpack/package_reader.h"

#include "core/script/script_source.h"
#include "core/util/exceptions.h"

namespace vantrell::vpack {

namespace {

// The reader's error again, with the package named in front.
template <typename Read>
void NamingThePackage(const std::string& path, Read read) {
  const std::string context = path + ": ";
  try {
    read();
  } catch (const EInOutError& e) {
    throw EInOutError(context + e.Message());
  } catch (const EZlibError&) {
    // Zlib's own text is replaced by one that says what was being read. Exceptions of other types
    // pass through without the path.
    throw EPackageDamaged(context + "a block of the header or the script is damaged (zlib error)");
  } catch (const EPackageDamaged& e) {
    throw EPackageDamaged(context + e.Message());
  }
}

// The order of the steps is the order in the file: each read starts where the one before ended, so
// the script can be read only after every header file's block is skipped.
void ReadUpToTheEntries(OpenedPackage* p) {
  p->Header = p->Reader.ReadHeaderBlocks();
  p->Messages.Fill(p->Header.messages_text);
  bool background = p->Header.background_enabled != 0;
  p->Fields = ParseHeaderScript(p->Header.header_script, background);
  if (background) p->Background = ParseBackgroundSettings(p->Header.background_settings);
  for (const std::string& name : HeaderFileNames(p->Fields, background)) {
    // Its block is read the way an entry is: with the same 4-byte length and zlib stream.
    p->HeaderFiles.push_back({name, p->Reader.Tell()});
    // Must follow Tell(), or the recorded position would be that of the next block.
    p->Reader.SkipBlock();
  }
  PackageScriptSource source(p->Reader);
  p->Script = ReadSetupScript(source, p->HeaderFiles.size(), nullptr);
}

}  // namespace

std::unique_ptr<OpenedPackage> OpenPackage(const std::string& path) {
  auto p = std::make_unique<OpenedPackage>();
  NamingThePackage(path, [&] { p->Reader.Open(path); });
  NamingThePackage(path, [&] { ReadUpToTheEntries(p.get()); });
  return p;
}

EntryCheck ReadHeaderFile(OpenedPackage& p, size_t index, bool crc,
                          const std::function<void(const char*, size_t)>& piece) {
  const TDataFiles& d = p.Script.DataFiles;
  // Without a stated size the limit is 0.
  uint64_t limit = index < d.DataFileSizes.size() ? d.DataFileSizes[index] : 0;
  return ReadEntry(p.Reader, p.HeaderFiles[index].Position, limit, crc, piece);
}

std::optional<EntryPlace> EntryPlaceOf(const OpenedPackage& p, size_t index) {
  const TDataFiles& d = p.Script.DataFiles;
  uint64_t limit = index < d.DataFileSizes.size() ? d.DataFileSizes[index] : 0;
  if (index < p.HeaderFiles.size()) return EntryPlace{p.HeaderFiles[index].Position, limit};
  // A missing or negative position means the script gives no place for this file.
  if (index >= d.DataFilePositions.size() || d.DataFilePositions[index] < 0) return std::nullopt;
  return EntryPlace{static_cast<uint32_t>(d.DataFilePositions[index]), limit};
}

std::pair<int, uint32_t> VolumeOffset(int32_t volume_size, uint32_t position) {
  // Without a positive volume size everything counts as volume 1.
  if (volume_size <= 0) return {1, position};
  uint32_t size = static_cast<uint32_t>(volume_size);
  // With size 1000, position 2500 is volume 3, offset 500, and position 1000 is volume 2, offset
  // 0.
  return {static_cast<int>(position / size) + 1, position % size};
}

std::string DataFileNameOf(const OpenedPackage& p, size_t index) {
  if (index < p.HeaderFiles.size()) return p.HeaderFiles[index].Name;
  size_t line = index - p.HeaderFiles.size();
  if (line < p.Script.DataFiles.DataFileNames.size()) return p.Script.DataFiles.DataFileNames[line];
  return "(data file " + std::to_string(index) + ")";
}

}  // namespace vantrell::vpack
