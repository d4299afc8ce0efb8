#include "tools/vpack/progress.h"

#include <cstdio>

#include <unistd.h>

namespace vantrell::vpack {

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)), enabled_(isatty(fileno(stderr)) != 0), start_(std::chrono::steady_clock::now()) {}

ProgressBar::~ProgressBar() { Finish(); }

void ProgressBar::Update(uint64_t done, uint64_t total) {
  if (!enabled_ || total == 0) return;
  // Short jobs finish before the bar would help.
  if (!drawn_ && std::chrono::steady_clock::now() - start_ < std::chrono::milliseconds(300)) return;
  int permille = static_cast<int>(done * 1000 / total);
  if (permille == last_permille_) return;
  last_permille_ = permille;
  constexpr int kWidth = 40;
  int filled = permille * kWidth / 1000;
  std::fprintf(stderr, "\r%s [%.*s%*s] %3d.%d%% %6.1f MB", label_.c_str(), filled,
               "########################################", kWidth - filled, "", permille / 10, permille % 10,
               static_cast<double>(done) / 1e6);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::Finish() {
  if (drawn_) std::fputs("\n", stderr);
  drawn_ = false;
  enabled_ = false;
}

}  // namespace vantrell::vpack
