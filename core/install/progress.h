#pragma once
// What the installation shows while it runs: one row per phase, a caption over a bar. The wizard
// implements it with a label and a gauge; tests record the calls.

#include <cstdint>
#include <string>

namespace vantrell {

class ProgressRow {
 public:
  virtual ~ProgressRow() = default;
  // Shown at once, while the installation keeps the window from handling messages.
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetMaximum(int64_t maximum) = 0;
  // Clamped to 0..maximum by the bar; repainted only when its whole percent changes.
  virtual void SetProgress(int64_t progress) = 0;
  virtual void Advance(int64_t amount) = 0;
};

class InstallProgress {
 public:
  virtual ~InstallProgress() = default;
  // A new row below the last one, its bar at 0 of `maximum`. It lives until the progress is
  // destroyed or RemoveRows is called.
  virtual ProgressRow& AddRow(const std::string& caption, int64_t maximum) = 0;
  // Every row gone, the last one first.
  virtual void RemoveRows() = 0;
};

}  // namespace vantrell
