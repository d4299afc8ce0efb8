// vpack: builds, inspects, verifies and extracts setup packages.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <thread>

#include <CLI/CLI.hpp>

#include "core/util/exceptions.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/compressor.h"
#include "tools/vpack/diff.h"
#include "tools/vpack/extract.h"
#include "tools/vpack/inspect.h"
#include "tools/vpack/manifest.h"
#include "tools/vpack/package_reader.h"
#include "tools/vpack/message_table.h"
#include "tools/vpack/progress.h"
#include "tools/vpack/text.h"
#include "tools/vpack/verify.h"

using namespace vantrell;
using namespace vantrell::vpack;

namespace {

// Exit codes.
constexpr int kOk = 0;
constexpr int kFailed = 1;    // a refused manifest, an unreadable or damaged package
constexpr int kUsage = 2;     // wrong command line (CLI11 reports these itself)

int Build(const std::string& manifest_path, const std::string& output, const std::string& bundle,
          const std::string& volume_size, int level, int jobs, bool quiet) {
  Manifest manifest = LoadManifest(manifest_path);
  BuildOptions options;
  options.Output = output;
  options.Bundle = bundle;
  if (!volume_size.empty()) {
    std::optional<int64_t> size = ParseByteSize(volume_size);
    if (!size || *size < 0 || *size > INT32_MAX) throw ManifestError({"--volume-size: not a size: " + volume_size});
    options.VolumeSize = static_cast<int32_t>(*size);
  }
  if (level > 0) options.Level = level;
  options.Threads = jobs;
  ProgressBar bar("building");
  options.Progress = [&](uint64_t done, uint64_t total) { bar.Update(done, total); };
  BuildResult result = BuildPackage(manifest, options);
  bar.Finish();
  for (const std::string& w : result.Warnings) std::cerr << "warning: " << w << "\n";
  if (!quiet) {
    std::cout << "wrote " << result.PackageSize << " bytes, " << result.DataFiles.size() << " data files";
    if (result.Volumes.size() > 1) std::cout << ", " << result.Volumes.size() << " volumes";
    std::cout << ":\n";
    for (const std::string& v : result.Volumes) std::cout << "  " << v << "\n";
    if (!result.Bundle.empty()) std::cout << "wrote the bundle, " << result.BundleSize << " bytes:\n  " << result.Bundle << "\n";
  }
  return kOk;
}

int Inspect(const std::string& package, bool json) {
  std::unique_ptr<OpenedPackage> p = OpenPackage(package);
  std::cout << (json ? InspectJson(*p) : InspectText(*p));
  return kOk;
}

int Diff(const std::string& old_package, const std::string& new_package, bool json) {
  std::unique_ptr<OpenedPackage> o = OpenPackage(old_package);
  std::unique_ptr<OpenedPackage> n = OpenPackage(new_package);
  PackageDiff diff = DiffPackages(*o, *n);
  std::cout << (json ? DiffJson(diff) : DiffText(diff));
  return kOk;
}

int Verify(const std::string& package, int jobs, bool quiet) {
  ProgressBar bar("verifying");
  VerifyReport report = VerifyPackage(package, [&](uint64_t done, uint64_t total) { bar.Update(done, total); }, jobs);
  bar.Finish();
  if (report.Faults.empty()) {
    if (!quiet) std::cout << package << ": sound, " << report.DataFiles << " data files, " << report.Bytes << " bytes\n";
    return kOk;
  }
  std::cout << package << ": " << report.Faults.size() << (report.Faults.size() == 1 ? " fault" : " faults") << "\n";
  for (const std::string& f : report.Faults) std::cout << "  " << EscapeControls(f) << "\n";
  return kFailed;
}

int Extract(const std::string& package, const std::string& dir, bool check_crc, int jobs, bool quiet) {
  ProgressBar bar("extracting");
  ExtractOptions options;
  options.CheckCrc = check_crc;
  options.Threads = jobs;
  options.Progress = [&](uint64_t done, uint64_t total) { bar.Update(done, total); };
  options.Warning = [](const std::string& w) { std::cerr << "warning: " << EscapeControls(w) << "\n"; };
  std::vector<ExtractedFile> files = ExtractPackage(package, dir, options);
  bar.Finish();
  if (!quiet)
    for (const ExtractedFile& f : files) std::cout << f.Index << "\t" << EscapeControls(f.Path) << "\n";
  return kOk;
}

// The shipped tables, one a line: the manifest's name for the language, the code page, the language.
int ListLanguages() {
  for (const ShippedLanguage& language : ShippedLanguages()) {
    std::string code = language.Code;
    code.resize(std::max<size_t>(code.size(), 7), ' ');
    std::cout << code << "Windows-" << language.CodePage << "  " << language.Name << "\n";
  }
  return kOk;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"vpack " "builds setup packages for the Vantrell Setup engine, and inspects, compares, verifies and "
               "extracts them."};
  app.require_subcommand(1);
  app.fallthrough();  // -q may follow the subcommand
  bool quiet = false;
  app.add_flag("-q,--quiet", quiet, "Print only warnings and errors");

  std::string manifest, output, bundle, volume_size;
  int level = 0;
  int jobs = 0;
  CLI::App* build = app.add_subcommand("build", "Build a package from a TOML manifest");
  CLI::Option* manifest_option =
      build->add_option("manifest", manifest, "The manifest (paths in it are relative to it)");
  bool list_languages = false;
  build->add_flag("--list-languages", list_languages,
                  "List the languages of the message tables vpack ships (for [package] language)")
      ->excludes(manifest_option);
  build->add_option("-o,--output", output, "The package file (default: the manifest's [package] output)");
  build->add_option("--bundle", bundle,
                    "Also write FILE.exe, one Windows program that carries Setup.exe and the package "
                    "(default: the manifest's [package] bundle)");
  build->add_option("--volume-size", volume_size, "Bytes per volume, such as 1440K; 0 makes one file");
  build->add_option("-l,--level", level,
                    std::string("Compression level: 1 to 9 with zlib") +
                        (HighLevelsAvailable() ? ", 10 to 12 with libdeflate (smaller, slower)" : ""))
      ->check(CLI::Range(1, HighLevelsAvailable() ? 12 : 9));
  build->add_option("-j,--jobs", jobs, "Compression threads (default: every core)")->check(CLI::Range(0, 1024));

  std::string package;
  bool json = false;
  CLI::App* inspect = app.add_subcommand("inspect", "Show what a package holds");
  inspect->add_option("package", package, "The package (volume 1)")->required();
  inspect->add_flag("--json", json, "Print JSON instead of text");

  std::string new_package;
  CLI::App* diff = app.add_subcommand("diff", "Show what installing NEW over an installation of OLD does");
  diff->add_option("old", package, "The package installed now (volume 1)")->required();
  diff->add_option("new", new_package, "The package installed over it (volume 1)")->required();
  diff->add_flag("--json", json, "Print JSON instead of text");

  CLI::App* verify = app.add_subcommand("verify", "Check every block and entry of a package");
  verify->add_option("package", package, "The package (volume 1)")->required();
  verify->add_option("-j,--jobs", jobs, "Inflating threads (default: every core)")->check(CLI::Range(0, 1024));

  std::string dir;
  CLI::App* extract = app.add_subcommand("extract", "Write every data file of a package into a folder");
  extract->add_option("package", package, "The package (volume 1)")->required();
  extract->add_option("dir", dir, "The folder to write into (made when missing)")->required();
  bool check_crc = false;
  extract->add_flag("--check-crc", check_crc, "Also compare each file's CRC-32 with the script's");
  extract->add_option("-j,--jobs", jobs, "Inflating threads (default: every core)")->check(CLI::Range(0, 1024));

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e) == 0 ? kOk : kUsage;
  }

  if (*build && !list_languages && manifest.empty()) {
    app.exit(CLI::RequiredError(manifest_option->get_name()));
    return kUsage;
  }

  try {
    if (*build && list_languages) return ListLanguages();
    if (*build) return Build(manifest, output, bundle, volume_size, level, jobs, quiet);
    if (*inspect) return Inspect(package, json);
    if (*diff) return Diff(package, new_package, json);
    if (*verify) return Verify(package, jobs, quiet);
    if (*extract) return Extract(package, dir, check_crc, jobs, quiet);
  } catch (const ManifestError& e) {
    std::cerr << "vpack: the package cannot be built:\n";
    for (const std::string& p : e.Problems()) std::cerr << "  " << EscapeControls(p) << "\n";
    return kFailed;
  } catch (const Exception& e) {
    std::cerr << "vpack: " << EscapeControls(e.Message()) << "\n";
    return kFailed;
  } catch (const std::exception& e) {
    std::cerr << "vpack: " << EscapeControls(e.what()) << "\n";
    return kFailed;
  }
  return kUsage;
}
