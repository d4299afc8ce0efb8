// The preparation sequence: before the message loop starts, the support library is asked whether
// to go on, the folders are completed, the rest of the installation script is read in package
// order, the component selection is settled and the component tree is filled.
#include "core/folders/folder_variables.h"
#include "core/folders/special_folders.h"
#include "core/script/registry_script.h"
#include "core/script/script_source.h"
#include "core/script/setup_script.h"
#include "engine/folders/system_folders_win32.h"
#include "engine/setup/form_setup.h"

namespace vantrell {

void TFormSetup::Prepare() {
  // 1. Once per process.
  if (Prepared) return;
  Prepared = true;

  // 2. The support library and its first routines (an empty path loads nothing).
  SupportLibrary.Load(LibraryTempPath);

  // 3. Its veto: the message loop ends as soon as it starts; nothing more is read.
  if (!SupportLibrary.AllowInstallation(Handle())) {
    PostMessageA(Handle(), WM_QUIT, 0, 0);
    return;
  }

  // 4.
  if (BackgroundEnabled != 0) ShowBackgroundWindow();

  // 5. to 8. The folders: the system's, the library's, then every named folder expanded in list
  // order, so that one may build on a folder listed before it.
  Folders = ReadSystemFoldersFromWindows();
  SystemFoldersText = SupportLibrary.GetSystemFolders();
  AddInstallFolders(SpecialFolders, SupportLibrary.GetInstallFolders());
  ExpandSpecialFolderPaths(SpecialFolders, Folders, SystemFoldersText);

  // 9. The header files are the first data files, in this order, only those present.
  ExtractedFiles.clear();
  ExtractedTempPaths.clear();
  const std::pair<const std::string*, const std::string*> header_files[] = {
      {&IconTempName, &IconTempPath},
      {&ReadmeTempName, &ReadmeTempPath},
      {&LicenseTempName, &LicenseTempPath},
      {&LibraryTempName, &LibraryTempPath},
      {&BackgroundTempName, &BackgroundTempPath},
  };
  for (const auto& [name, path] : header_files) {
    if (name->empty()) continue;
    ExtractedFiles.push_back(*name);
    ExtractedTempPaths.push_back(path->empty() ? *name : *path);
  }

  // 10. The script sections in package order; a package that contradicts itself stops here,
  // before anything indexes with its numbers.
  ReadComponents();
  ReadDataFiles();
  ReadFolderTrees();
  ReadRegistryScript();
  ReadFileTypes();
  ReadFinishOptions();
  ReadLogProgram();
  vantrell::CheckScriptIndices(ScriptParts{Components, DataFiles, RegistryScript, FileTypes, FinishOptions});

  // 11.
  ReadPreviousLog();

  // 12. The library's presets, component by component in list order.
  SupportLibrary.LookUpGetComponentSelection();
  if (SupportLibrary.HasGetComponentSelection()) {
    for (TComponentData& c : Components) SupportLibrary.GetComponentSelection(c.Name, c.Optional, c.Selected);
  }

  // 13. to 16.
  UpdateRequired();
  RefreshFolderPaths();
  BuildComponentTree(true);
  if (TreeComponents.GetFirstNode() == nullptr) BtnComponents.SetEnabled(false);
}

ExpandedPath TFormSetup::ExpandFolderVariable(const std::string& path) const {
  return vantrell::ExpandFolderVariable(path, SpecialFolders, Folders, SystemFoldersText);
}

FolderExpander TFormSetup::TopLevelFolderExpander() const {
  return [this](const std::string& name) {
    ExpandedPath expanded = ExpandFolderVariable(name);
    return FolderExpansion{expanded.Text, expanded.Shared};
  };
}

// -- Section readers: plain reads from the first volume, at the package's current position.

void TFormSetup::ReadComponents() {
  PackageScriptSource source(package_);
  for (TComponentData& c : vantrell::ReadComponents(source)) Components.push_back(std::move(c));
}

void TFormSetup::ReadDataFiles() {
  PackageScriptSource source(package_);
  DataFiles = vantrell::ReadDataFiles(source, ExtractedFiles.size());
}

void TFormSetup::ReadFolderTrees() {
  PackageScriptSource source(package_);
  vantrell::ReadFolderTrees(source, Components, TopLevelFolderExpander());
}

void TFormSetup::ReadRegistryScript() {
  PackageScriptSource source(package_);
  RegistryScript = vantrell::ReadRegistryScript(source);
}

void TFormSetup::ReadFileTypes() {
  PackageScriptSource source(package_);
  for (TFileType& t : vantrell::ReadFileTypes(source)) FileTypes.push_back(std::move(t));
}

void TFormSetup::ReadFinishOptions() {
  PackageScriptSource source(package_);
  vantrell::ReadFinishOptions(source, FinishOptions);
}

void TFormSetup::ReadLogProgram() {
  PackageScriptSource source(package_);
  vantrell::ReadLogProgram(source, FinishOptions);
}

// -- Operations on the components

void TFormSetup::UpdateRequired() {
  vantrell::UpdateRequired(Components);
  UpdateStateImages(ComponentNodes, Components);
  // Top-level nodes only: detail nodes carry no state image.
  for (TTreeNode* node = TreeComponents.GetFirstNode(); node; node = node->GetNextSibling()) {
    if (const auto* c = static_cast<const TComponentData*>(node->Data()))
      node->SetStateIndex(ComponentStateImage(*c));
  }
}

void TFormSetup::BuildComponentTree(bool only_optional) {
  ComponentNodes = vantrell::BuildComponentTree(Components, only_optional);
  // The detail nodes go with the old nodes.
  DetailNodesBuilt = false;
  TreeComponents.BeginUpdate();
  TreeComponents.Clear();
  for (const ComponentTreeNode& n : ComponentNodes) {
    TTreeNode* node = TreeComponents.AddChild(nullptr, n.Text);
    node->SetImageIndex(n.ImageIndex);
    node->SetSelectedIndex(n.SelectedIndex);
    node->SetStateIndex(n.StateIndex);
    node->SetData(&Components[n.Component]);
  }
  TreeComponents.EndUpdate();
}

void TFormSetup::RefreshFolderPaths() { vantrell::RefreshFolderPaths(Components, TopLevelFolderExpander()); }

}  // namespace vantrell
