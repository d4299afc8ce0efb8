#include "core/package/package_test_support.h"

#include <fstream>
#include <random>
#include <sstream>

namespace vantrell::testing {

ScratchDir::ScratchDir() {
  static int counter = 0;
  std::random_device random;
  dir_ = std::filesystem::temp_directory_path() /
         ("vantrell-test-" + std::to_string(random()) + "-" + std::to_string(++counter));
  std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteWholeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string SampleBytes(size_t size, unsigned seed) {
  std::mt19937 random(seed);
  static const char kWords[][8] = {"setup ", "file ", "folder ", "\r\n", "volume ", "data "};
  std::string out;
  out.reserve(size + 8);
  while (out.size() < size) {
    if (random() % 4 == 0)
      out.push_back(static_cast<char>(random()));
    else
      out += kWords[random() % 6];
  }
  out.resize(size);
  return out;
}

}  // namespace vantrell::testing
