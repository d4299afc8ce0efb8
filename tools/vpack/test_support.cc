#include "tools/vpack/test_support.h"

#include <fstream>
#include <unistd.h>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace vantrell::vpack::testing {

Workspace::Workspace() {
  static int counter = 0;
  dir_ = fs::temp_directory_path() /
         ("vpack_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

Workspace::~Workspace() {
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

std::string Workspace::Write(const std::string& name, const std::string& bytes) const {
  fs::path p = dir_ / name;
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

std::string Workspace::Read(const std::string& name) const {
  std::ifstream in(dir_ / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

Manifest Workspace::Load(const std::string& toml) const { return LoadManifest(Write("manifest.toml", toml)); }

BuildResult Workspace::Build(const std::string& toml, BuildOptions options) const {
  Manifest m = Load(toml);
  if (options.Output.empty()) options.Output = Path("package.pkg");
  return BuildPackage(m, options);
}

std::string BasicManifest(const std::string& extra) {
  return R"([product]
publisher = "Mirelda"
name = "Demo"
version = "1.0"
release_date = 2024-05-01

[folders]
application = "%PROGRAMFILES%\\Demo"
program_menu = "%PROGRAMSMENU%\\Demo"

[package]
uninstaller = "UnPentaro.exe"

[[component]]
name = "Program"
[[component.folder]]
path = "%APPFOLDER%"
file = ["app.txt"]
)" + extra;
}

void MakeBasicFiles(const Workspace& w) {
  w.Write("app.txt", "the application\r\n");
  w.Write("UnPentaro.exe", "MZ uninstaller stand-in");
}

std::string SampleBytes(size_t size, unsigned seed, bool text) {
  std::mt19937 rng(seed);
  std::string out(size, '\0');
  static const char kWords[] = "the package holds components folders files and shortcuts ";
  for (size_t i = 0; i < size; ++i)
    out[i] = text ? (rng() % 16 == 0 ? static_cast<char>('A' + rng() % 26) : kWords[(i + rng() % 3) % (sizeof kWords - 1)])
                  : static_cast<char>(rng());
  return out;
}

}  // namespace vantrell::vpack::testing
