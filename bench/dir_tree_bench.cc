// Opening a folder with many subfolders in the directory tree: prints the time to open it
// (list, sort, add the nodes) and to paint the first screen (which probes the visible
// children's buttons), for 1,000 and 10,000 subfolders, and the ratio of the two.
//
// Run under Wine on a display: scripts/with-display.sh scripts/wine-run.sh
//   build/win32/bench/dir_tree_bench.exe

#include <windows.h>

#include <cstdio>
#include <string>

#include "ui/application.h"
#include "ui/dir_tree.h"
#include "ui/form.h"

namespace {

double Seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string MakeFolders(int count) {
  char temp[MAX_PATH + 1] = {};
  GetTempPathA(sizeof temp, temp);
  std::string parent = std::string(temp) + "dirtree-bench-" + std::to_string(count) + "\\";
  CreateDirectoryA(parent.c_str(), nullptr);
  for (int i = 0; i < count; ++i) {
    CreateDirectoryA((parent + "folder " + std::to_string(count - i)).c_str(), nullptr);
  }
  return parent;
}

void RemoveFolders(const std::string& parent, int count) {
  for (int i = 0; i < count; ++i) {
    RemoveDirectoryA((parent + "folder " + std::to_string(i + 1)).c_str());
  }
  RemoveDirectoryA(parent.c_str());
}

struct Figures {
  double open;
  double paint;
  int nodes;
};

Figures Measure(vantrell::TApplication& app, int count) {
  const std::string parent = MakeFolders(count);
  vantrell::TForm form;
  form.SetClientSize(400, 400);
  vantrell::TDirTree tree(form, 1);
  tree.SetBounds(0, 0, 400, 400);
  tree.SetInitialDirectory(parent);
  tree.Loaded();
  form.Show();
  app.ProcessMessages();
  vantrell::TTreeNode* node = tree.FindNodeByPath(parent);
  Figures figures = {};
  if (!node) {
    std::fprintf(stderr, "the folder %s is not in the tree\n", parent.c_str());
    return figures;
  }
  double start = Seconds();
  node->Expand(false);
  figures.open = Seconds() - start;
  start = Seconds();
  RedrawWindow(tree.Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  app.ProcessMessages();
  figures.paint = Seconds() - start;
  figures.nodes = node->Count();
  form.Hide();
  RemoveFolders(parent, count);
  return figures;
}

}  // namespace

int main() {
  vantrell::TApplication app;
  const int counts[] = {1000, 10000};
  Figures results[2] = {};
  std::printf("%10s %10s %12s %12s\n", "folders", "nodes", "open (s)", "paint (s)");
  for (int i = 0; i < 2; ++i) {
    results[i] = Measure(app, counts[i]);
    std::printf("%10d %10d %12.3f %12.3f\n", counts[i], results[i].nodes, results[i].open,
                results[i].paint);
  }
  if (results[0].open > 0) {
    std::printf("open time ratio 10,000 / 1,000: %.1f\n", results[1].open / results[0].open);
  }
  return 0;
}
