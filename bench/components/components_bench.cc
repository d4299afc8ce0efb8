// Prints how long the components page takes on a large package under the real window system:
// filling the detail nodes of a component of 65,535 files (one folder of 10,000), and the size
// line after a toggle for growing numbers of components and files.
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "engine/wizard/form_setup.h"
#include "engine/wizard/test_packages.h"

namespace vantrell {
namespace {

double Milliseconds(const LARGE_INTEGER& start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now() {
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return t;
}

std::string Files(uint16_t first, uint16_t count) {
  std::vector<FolderItem> items(count);
  for (uint16_t i = 0; i < count; ++i) {
    items[i].Kind = FolderItemKind::File;
    items[i].DataFile = static_cast<uint16_t>(first + i);
  }
  return EncodeFolderContents(items);
}

std::unique_ptr<TComponentFolder> FolderOf(const std::string& contents) {
  auto folder = std::make_unique<TComponentFolder>();
  folder->Contents = contents;
  return folder;
}

// Component `name` with `folders` folders of the data files from `first` on, `per_folder` each.
TComponentData Component(const std::string& name, uint16_t first, int folders, uint16_t per_folder) {
  TComponentData c;
  c.Name = name;
  c.Optional = c.Selected = true;
  c.RootFolder = std::make_unique<TComponentFolder>();
  for (int i = 0; i < folders; ++i) {
    TComponentFolderChild child;
    child.Entry = "C:\\Bench\\" + name + "\\" + std::to_string(i);
    child.Folder = FolderOf(Files(static_cast<uint16_t>(first + i * per_folder), per_folder));
    c.RootFolder->Children.push_back(std::move(child));
  }
  return c;
}

int Run() {
  char temp[MAX_PATH];
  GetTempPathA(sizeof temp, temp);
  std::string path = std::string(temp) + "components_bench.pkg";
  {
    wizard_test::TestHeader header;
    header.Fields = wizard_test::SampleFields();
    std::ofstream(path, std::ios::binary) << wizard_test::EncodeTestPackage(header);
  }
  TApplication application;
  TFormSetup form(application, path);
  form.Seams.RemovesOwnFileAtEnd = false;
  form.FormCreate();
  form.FormShow();
  form.Show();
  form.Seams.FreeSpace = [] { return int64_t{1} << 40; };
  form.Script.DataFiles = TDataFiles();
  form.Script.DataFiles.DataFileNames.resize(kMaxDataFiles);
  for (size_t i = 0; i < kMaxDataFiles; ++i) form.Script.DataFiles.DataFileNames[i] = "file" + std::to_string(i) + ".dat";
  form.Script.DataFiles.DataFileSizes.assign(kMaxDataFiles, 1000);

  // One component of all 65,535 data files: a folder of 10,000 and 11 of 5,045 (the last 5,040).
  TComponentData big = Component("Big", 0, 1, 10000);
  for (int i = 0; i < 11; ++i) {
    TComponentFolderChild child;
    child.Entry = "C:\\Bench\\Big\\more" + std::to_string(i);
    uint16_t first = static_cast<uint16_t>(10000 + i * 5045);
    child.Folder = FolderOf(Files(first, static_cast<uint16_t>(i < 10 ? 5045 : 65535 - first)));
    big.RootFolder->Children.push_back(std::move(child));
  }
  form.Script.Components.push_back(std::move(big));
  form.UpdateRequired();
  form.BuildComponentTree(false);
  form.BtnComponents.Click();

  LARGE_INTEGER t = Now();
  form.CheckComponentsDetail.SetChecked(false);
  form.DetailNodesBuilt = true;
  form.BuildDetailNodes();
  std::printf("detail nodes prepared: %.1f ms\n", Milliseconds(t));
  TTreeNode* top = form.TreeComponents.GetFirstNode();
  t = Now();
  top->Expand(false);
  std::printf("component opened (12 folder nodes): %.1f ms\n", Milliseconds(t));
  t = Now();
  top->GetFirstChild()->Expand(false);
  application.ProcessMessages();
  std::printf("folder of 10,000 files opened: %.1f ms\n", Milliseconds(t));
  t = Now();
  form.CheckComponentsDetail.SetChecked(true);
  application.ProcessMessages();
  std::printf("everything opened by the details box (%d nodes): %.1f ms\n", form.TreeComponents.Count(),
              Milliseconds(t));

  // The size line after a toggle, for n components of `files` each.
  std::printf("components  files each  total files  toggle + size line\n");
  for (int n : {16, 64, 255}) {
    for (uint16_t files : {16, 256}) {
      form.Script.Components.clear();
      for (int i = 0; i < n; ++i) form.Script.Components.push_back(Component("C" + std::to_string(i), 0, 1, files));
      form.UpdateRequired();
      form.BuildComponentTree(true);
      TTreeNode* node = form.TreeComponents.GetFirstNode();
      const int rounds = 20;
      t = Now();
      for (int r = 0; r < rounds; ++r) form.ToggleComponentNode(node);
      std::printf("%10d  %10u  %11d  %8.3f ms\n", n, files, n * files, Milliseconds(t) / rounds);
    }
  }
  form.FormDestroy();
  DeleteFileA(path.c_str());
  return 0;
}

}  // namespace
}  // namespace vantrell

int main() { return vantrell::Run(); }
