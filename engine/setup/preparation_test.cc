// The preparation sequence in-process on a real window, a real package file and the sample
// support library: the veto, the library's folders and presets, the script records and the
// component tree that the wizard starts from.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "core/package/package_writer.h"
#include "core/script/setup_script.h"
#include "core/util/exceptions.h"
#include "engine/files/win32_test_support.h"
#include "engine/script/sample_library_test_support.h"
#include "engine/wizard/form_setup.h"

namespace vantrell {
namespace {

using testing::BesideThisProgram;
using testing::ClearSampleVariables;
using testing::SetSampleVariable;
using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;

std::string Messages75() {
  std::string text;
  for (int i = 0; i < 75; ++i) {
    if (i == 31)
      text += "Application folder";
    else if (i == 32)
      text += "Common folder";
    else if (i == 33)
      text += "Program menu";
    else
      text += "m" + std::to_string(i);
    text += "\r\n";
  }
  return text;
}

TComponentData Component(const char* name, bool optional, bool selected, std::vector<uint8_t> deps = {}) {
  TComponentData c;
  c.Name = name;
  c.Optional = optional;
  c.Selected = selected;
  c.Dependencies = std::move(deps);
  c.Description = std::string("About ") + name;
  c.RootFolder = std::make_unique<TComponentFolder>();
  return c;
}

// Adds a top-level folder named `name` with one file item of data file `file`.
void AddFolder(TComponentData& c, const std::string& name, uint16_t file) {
  auto folder = std::make_unique<TComponentFolder>();
  folder->FolderName = name;
  FolderItem item;
  item.Kind = FolderItemKind::File;
  item.DataFile = file;
  folder->Contents = EncodeFolderContents({item});
  c.RootFolder->Children.push_back({"", std::move(folder)});
}

// Four components: a fixed program, optional tools (not chosen), optional extras (chosen) and
// optional documents that need the tools; three data files after `header_files` header files.
// The tools and the extras go to `tools_folder` and `extras_folder`.
SetupScript SampleScript(size_t header_files = 0, const std::string& tools_folder = "%APPFOLDER%\\tools",
                         const std::string& extras_folder = "%WINDOWS%\\Fonts") {
  SetupScript s;
  s.Components.push_back(Component("Program", false, true));
  s.Components.push_back(Component("Tools", true, false));
  s.Components.push_back(Component("Extras", true, true));
  s.Components.push_back(Component("Docs", true, false, {1}));
  const uint16_t first = static_cast<uint16_t>(header_files);
  AddFolder(s.Components[0], "%APPFOLDER%", first);
  AddFolder(s.Components[1], tools_folder, first + 1);
  AddFolder(s.Components[2], extras_folder, first + 1);
  const size_t n = header_files + 3;
  s.DataFiles.DataFileNames = {"demo.exe", "tool.exe", "UnPentaro.exe"};
  s.DataFiles.DataFilePositions.assign(n, 0);
  s.DataFiles.DataFileDates.assign(n, 0);
  s.DataFiles.DataFileVersions.resize(n);
  s.DataFiles.DataFileSizes.assign(n, 100);
  s.DataFiles.DataFileCrcs.assign(n, 0);
  s.RegistryScript = std::string("\x00HKEY_CURRENT_USER\x01Software\x02Path\x04%APPFOLDER%\xFF\xFF", 46);
  TFileType type;
  type.Description = "Demo Document";
  type.Extension = ".dmo";
  type.IconFile = first;
  TFileTypeAction open;
  open.Verb = "Open";
  open.Program = first;
  open.Parameters = "\"%1\"";
  type.Actions = {{"open", open}};
  s.FileTypes = {type};
  s.Finish = {kFlagRunAfterInstall, first, "/welcome", first, "/bye", 1};
  return s;
}

class PreparationTest : public ::testing::Test {
 protected:
  PreparationTest() {
    ClearSampleVariables();
    SetEnvironmentVariableA("VANTRELL_SAMPLE_RECORD", record_.c_str());
  }
  ~PreparationTest() override {
    if (form_) form_->FormDestroy();
    ClearSampleVariables();
  }

  // A package of the header blocks and `script`, then a trailing marker byte.
  std::string WritePackage(const SetupScript& script) {
    HeaderBlocksImage image;
    image.messages_text = Messages75();
    EncodedScript e = EncodeSetupScript(script, [](const std::string& text) { return EncodeBlock(text); });
    std::string path = scratch_.Path("setup.pkg");
    VolumeWriter writer(path, 0);
    writer.Write(EncodePackageHead(0) + EncodeHeaderBlocks(image) + e.BeforeArrays + e.Arrays +
                 e.AfterArrays + "T");
    writer.Finish();
    return path;
  }

  // The main window created on `script`, with the folder fields' items as the show handler makes
  // them, and the sample library as extracted header file when `with_library` (it is then data
  // file 0, so the script must count one header file).
  TFormSetup& Form(const SetupScript& script, bool with_library = true) {
    form_ = std::make_unique<TFormSetup>(application_, WritePackage(script));
    form_->Seams.RemovesOwnFileAtEnd = false;
    form_->FormCreate();
    AddBuiltInFolders(form_->Folders.Special, form_->Messages, "%PROGRAMFILES%\\Demo",
                      "%COMMONFILES%\\Mirelda", "%PROGRAMSMENU%\\Demo");
    if (with_library) {
      form_->HeaderFiles[kLibraryFile].TempName = scratch_.Path("support.dll");
      form_->HeaderFiles[kLibraryFile].TempPath = form_->HeaderFiles[kLibraryFile].TempName;
      EXPECT_TRUE(
          CopyFileA(BesideThisProgram("sample_support.dll").c_str(), form_->HeaderFiles[kLibraryFile].TempPath.c_str(), FALSE));
    }
    return *form_;
  }

  std::string Record() { return Win32FileExists(record_) ? Win32ReadFile(record_) : ""; }

  static void Set(const char* name, const std::string& value) { SetSampleVariable(name, value); }

  static std::string TreeText(TTreeView& tree) {
    std::string out;
    for (TTreeNode* node = tree.GetFirstNode(); node; node = node->GetNextSibling())
      out += node->Text() + ":" + std::to_string(node->ImageIndex()) + "/" +
             std::to_string(node->StateIndex()) + " ";
    return out;
  }

  Win32ScratchFolder scratch_;
  std::string record_ = scratch_.Path("calls.txt");
  TApplication application_;
  std::unique_ptr<TFormSetup> form_;
};

TEST_F(PreparationTest, VetoPostsQuitReadsNothingAndTheTemporaryFilesStillGo) {
  Set("VANTRELL_SAMPLE_VETO", "1");
  TFormSetup& form = Form(SampleScript(1));
  const std::string library = form.HeaderFiles[kLibraryFile].TempPath;
  form.Prepare();

  EXPECT_NE(Record().find("AllowInstallation window="), std::string::npos);
  EXPECT_EQ(Record().find("GetSystemFolders"), std::string::npos) << Record();
  EXPECT_TRUE(form.Script.Components.empty());
  EXPECT_EQ(form.Script.DataFiles.Count(), 0u);
  EXPECT_TRUE(form.Folders.System.WindowsFolder.empty()) << "the system folders are not read";
  EXPECT_EQ(form.Folders.Special[0].Path, "%PROGRAMFILES%\\Demo") << "no folder is expanded";
  uint8_t next = 0;
  form.PackageFile().ReadExact(&next, 1);
  EXPECT_EQ(next, 4) << "the package still stands on the component count";

  MSG quit;
  ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(quit.hwnd, form.Handle());
  EXPECT_EQ(quit.wParam, 0u);
  EXPECT_EQ(quit.lParam, 0);
  application_.Run();  // returns at once: the quit request ends the loop

  form.FormDestroy();
  EXPECT_FALSE(Win32FileExists(library)) << "the library's copy is removed after it was unloaded";
}

TEST_F(PreparationTest, WithoutALibraryTheFoldersAreTheHeadersAndTheSystemsOnly) {
  TFormSetup& form = Form(SampleScript(), false);
  form.Prepare();
  EXPECT_FALSE(form.SupportLibrary.IsLoaded());
  ASSERT_EQ(form.Folders.Special.size(), 3u);
  EXPECT_FALSE(form.Folders.System.ProgramFilesFolder.empty());
  EXPECT_EQ(form.Folders.Special[0].Path, form.Folders.System.ProgramFilesFolder + "\\Demo");
  EXPECT_EQ(form.Folders.Special[1].Path, form.Folders.System.CommonFilesFolder + "\\Mirelda");
  EXPECT_EQ(form.Folders.SystemFoldersText, "");
  EXPECT_EQ(form.Script.Components[1].RootFolder->Children[0].Entry,
            form.Folders.System.ProgramFilesFolder + "\\Demo\\tools");
  EXPECT_EQ(form.Script.Components[0].RootFolder->Children[0].Entry, form.Folders.System.ProgramFilesFolder + "\\Demo");
  EXPECT_EQ(TreeText(form.TreeComponents), "Tools:0/1 Extras:0/2 Docs:0/1 ");
  EXPECT_TRUE(form.BtnComponents.Enabled());
}

TEST_F(PreparationTest, LibraryFoldersJoinTheListInOrderAndExpand) {
  Set("VANTRELL_SAMPLE_SYSTEM_FOLDERS", "%FONTS%*C:\\W\\Fonts%HELP%C:\\W\\Help");
  // Lower-case names, an entry built on an earlier one, and a remainder without "|" at the end.
  Set("VANTRELL_SAMPLE_INSTALL_FOLDERS",
      "%DATA%|Data folder|*%APPFOLDER%\\Data\\|%extra%|Extra|%data%\\x|%B%|b");
  TFormSetup& form = Form(SampleScript(1, "%data%\\tools", "%FONTS%"));
  form.Prepare();

  const std::string app = form.Folders.System.ProgramFilesFolder + "\\Demo";
  EXPECT_EQ(form.Folders.SystemFoldersText, "%FONTS%*C:\\W\\Fonts%HELP%C:\\W\\Help");
  ASSERT_EQ(form.Folders.Special.size(), 5u);
  EXPECT_EQ(form.Folders.Special.Key(3), "%DATA%");
  EXPECT_EQ(form.Folders.Special[3].Caption, "Data folder");
  EXPECT_TRUE(form.Folders.Special[3].Shared);
  EXPECT_EQ(form.Folders.Special[3].Path, app + "\\Data")
      << "the trailing backslash goes before the expansion";
  EXPECT_EQ(form.Folders.Special.Key(4), "%EXTRA%");
  EXPECT_FALSE(form.Folders.Special[4].Shared);
  EXPECT_EQ(form.Folders.Special[4].Path, app + "\\Data\\x");

  const TComponentFolderChild& tools = form.Script.Components[1].RootFolder->Children.at(0);
  EXPECT_EQ(tools.Entry, app + "\\Data\\tools") << "a lower-case variable is found under its upper-case name";
  EXPECT_TRUE(tools.Folder->Shared);
  const TComponentFolderChild& fonts = form.Script.Components[2].RootFolder->Children.at(0);
  EXPECT_EQ(fonts.Entry, "C:\\W\\Fonts");
  EXPECT_TRUE(fonts.Folder->Shared);
}

TEST_F(PreparationTest, LibraryPresetsTheSelectionComponentByComponent) {
  Set("VANTRELL_SAMPLE_REQUIRE", "Tools");
  Set("VANTRELL_SAMPLE_DESELECT", "Extras");
  TFormSetup& form = Form(SampleScript(1));
  form.Prepare();

  // Called in list order with the component's state (true as -1) and a false fourth argument.
  std::string record = Record();
  size_t program = record.find("GetComponentSelection name=Program optional=0 selected=-1 reserved=0");
  size_t tools = record.find("GetComponentSelection name=Tools optional=-1 selected=0 reserved=0");
  size_t extras = record.find("GetComponentSelection name=Extras optional=-1 selected=-1 reserved=0");
  size_t docs = record.find("GetComponentSelection name=Docs optional=-1 selected=0 reserved=0");
  ASSERT_NE(docs, std::string::npos) << record;
  EXPECT_LT(program, tools);
  EXPECT_LT(tools, extras);
  EXPECT_LT(extras, docs);

  EXPECT_FALSE(form.Script.Components[1].Optional);
  EXPECT_TRUE(form.Script.Components[1].Selected);
  EXPECT_FALSE(form.Script.Components[2].Selected);
  EXPECT_TRUE(form.Script.Components[3].Optional);
  // Tools is no longer optional, so the tree leaves it out.
  EXPECT_EQ(TreeText(form.TreeComponents), "Extras:0/1 Docs:0/1 ");
  TTreeNode* first = form.TreeComponents.GetFirstNode();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Data(), &form.Script.Components[2]);
}

TEST_F(PreparationTest, RecordsAndTreeFollowTheScript) {
  SetupScript script = SampleScript(2);
  script.Components[2].Selected = false;
  script.Components[3].Selected = true;  // Docs needs Tools
  TFormSetup& form = Form(script, false);
  form.HeaderFiles[kIconFile].TempName = form.TempFolder + "demo.ico";
  form.HeaderFiles[kIconFile].TempPath = form.HeaderFiles[kIconFile].TempName;
  form.HeaderFiles[kReadmeFile].TempName = form.TempFolder + "readme.txt";
  form.HeaderFiles[kReadmeFile].TempPath = form.TempFolder + "readme2.txt";  // the plain name was taken
  form.Prepare();

  EXPECT_EQ(form.Extracted.Names, (std::vector<std::string>{form.HeaderFiles[kIconFile].TempName, form.HeaderFiles[kReadmeFile].TempName}));
  EXPECT_EQ(form.Extracted.TempPaths, (std::vector<std::string>{form.HeaderFiles[kIconFile].TempPath, form.HeaderFiles[kReadmeFile].TempPath}));
  ASSERT_EQ(form.Script.DataFiles.Count(), 5u);
  EXPECT_EQ(DataFileName(form.Script.DataFiles, form.Extracted.Names, 1), "readme.txt");
  EXPECT_EQ(DataFileName(form.Script.DataFiles, form.Extracted.Names, 4), "UnPentaro.exe");
  EXPECT_EQ(form.Script.DataFiles.InstalledPaths, std::vector<std::string>(5));
  EXPECT_EQ(form.Script.RegistryScript, script.RegistryScript);
  ASSERT_EQ(form.Script.FileTypes.size(), 1u);
  EXPECT_EQ(form.Script.FileTypes[0].DisplayText, ".dmo -> Demo Document (open)");
  EXPECT_EQ(form.Script.Finish.RunAfterParameters, "/welcome");
  EXPECT_EQ(form.Script.Finish.LogProgramParameters, "/bye");
  EXPECT_EQ(form.Script.Finish.UninstallShortcut, 1);
  uint8_t next = 0;
  form.PackageFile().ReadExact(&next, 1);
  EXPECT_EQ(next, 'T') << "the sections end where the script ends";

  EXPECT_TRUE(form.Script.Components[1].Required);
  EXPECT_EQ(TreeText(form.TreeComponents), "Tools:0/4 Extras:0/1 Docs:0/2 ");
  ASSERT_EQ(form.ComponentNodes.size(), 3u);
  EXPECT_EQ(form.ComponentNodes[0].StateIndex, kStateFixedTicked);

  // Unticking Docs releases Tools in the tree's pictures too.
  form.Script.Components[3].Selected = false;
  form.UpdateRequired();
  EXPECT_EQ(TreeText(form.TreeComponents), "Tools:0/1 Extras:0/1 Docs:0/1 ");
  form.BuildComponentTree(false);
  EXPECT_EQ(TreeText(form.TreeComponents), "Program:0/4 Tools:0/1 Extras:0/1 Docs:0/1 ");
}

TEST_F(PreparationTest, ComponentsButtonIsDisabledWhenTheTreeHasNoNode) {
  struct Case {
    const char* name;
    std::vector<std::pair<bool, bool>> components;  // optional, selected
    bool enabled;
  } cases[] = {
      {"no components", {}, false},
      {"none optional", {{false, true}, {false, false}}, false},
      {"one optional", {{false, true}, {true, false}}, true},
  };
  for (const Case& c : cases) {
    SetupScript script = SampleScript();
    script.Components.clear();
    for (auto [optional, selected] : c.components)
      script.Components.push_back(Component("C", optional, selected));
    TFormSetup& form = Form(script, false);
    form.Prepare();
    EXPECT_EQ(form.BtnComponents.Enabled(), c.enabled) << c.name;
    EXPECT_EQ(form.TreeComponents.GetFirstNode() != nullptr, c.enabled) << c.name;
    form.FormDestroy();
    form_.reset();
  }
}

TEST_F(PreparationTest, RunsOnlyOnce) {
  TFormSetup& form = Form(SampleScript(1));
  form.Prepare();
  form.Prepare();
  std::string record = Record();
  EXPECT_EQ(record.find("AllowInstallation"), record.rfind("AllowInstallation")) << record;
  EXPECT_EQ(form.Script.Components.size(), 4u);
}

TEST_F(PreparationTest, DamagedPackageIsRefusedBeforeTheWizardOpens) {
  SetupScript script = SampleScript();
  script.Components[3].Dependencies = {1, 7};
  TFormSetup& form = Form(script, false);
  try {
    form.Prepare();
    ADD_FAILURE() << "accepted";
  } catch (const EPackageDamaged& e) {
    EXPECT_EQ(std::string(e.what()),
              "The setup package is damaged: component 3 depends on component 7, but the package has 4.");
  }
  EXPECT_TRUE(form.TreeComponents.GetFirstNode() == nullptr);
}

}  // namespace
}  // namespace vantrell

namespace vantrell {
namespace {

TEST_F(PreparationTest, AFolderVariableIsDefinedOnce) {
  // The library repeats the application folder and one of its own.
  Set("VANTRELL_SAMPLE_INSTALL_FOLDERS", "%APPFOLDER%|Root|C:\\|%DATA%|Data|D:\\1|%data%|Again|*D:\\2|");
  TFormSetup& form = Form(SampleScript(1));
  form.Prepare();
  std::vector<std::string> keys;
  for (const auto& item : form.Folders.Special) keys.push_back(item.Key);
  EXPECT_EQ(keys, (std::vector<std::string>{"%APPFOLDER%", "%APPCOMMONFOLDER%", "%APPMENU%", "%DATA%"}));
  const std::string app = form.Folders.System.ProgramFilesFolder + "\\Demo";
  EXPECT_EQ(form.Folders.Special[0].Path, app);
  EXPECT_EQ(form.Folders.Special[3].Path, "D:\\1");
  EXPECT_FALSE(form.Folders.Special[3].Shared);
  EXPECT_EQ(form.Script.Components[0].RootFolder->Children[0].Entry, app);
}

// Packages that would write where no installation may, or that hold more than a package can:
// damaged, before the wizard opens.
TEST_F(PreparationTest, PackagesThatWouldWriteWhereTheyMayNotAreDamaged) {
  struct Case {
    const char* name;
    std::function<void(SetupScript&)> damage;
    const char* fault;
  } cases[] = {
      {"a data file over the uninstaller", [](SetupScript& s) { AddFolder(s.Components[0], "%WINDOWS%", 2); },
       "UnPentaro.exe would replace the uninstaller"},
      {"a data file over the log",
       [](SetupScript& s) { s.DataFiles.DataFileNames[0] = "PENTARO.log"; },
       "would replace the installation log"},
      {"a folder variable nobody defines",
       [](SetupScript& s) { s.Components[1].RootFolder->Children[0].Folder->FolderName = "%data%\\tools"; },
       "it stands for \"%data%\\tools\", which is no full path"},
      {"items outside every folder",
       [](SetupScript& s) { s.Components[0].RootFolder->Contents = s.Components[0].RootFolder->Children[0].Folder->Contents; },
       "component 0 has items outside every folder"},
      {"a name that Windows would cut",
       [](SetupScript& s) { s.DataFiles.DataFileNames[1] = "x. "; },
       "data file 1 is named \"x. \", which cannot be used: it ends with a blank or a point"},
      {"five million one-byte items",
       [](SetupScript& s) { s.Components[3].RootFolder->Contents = std::string(5'000'000, '\x10'); },
       "they hold more than 262140 items"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupScript script = SampleScript();
    c.damage(script);
    TFormSetup& form = Form(script, false);
    try {
      form.Prepare();
      ADD_FAILURE() << "accepted";
    } catch (const EPackageDamaged& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find(c.fault), std::string::npos) << text;
    }
    EXPECT_TRUE(form.TreeComponents.GetFirstNode() == nullptr);
    form.FormDestroy();
    form_.reset();
  }
}

}  // namespace
}  // namespace vantrell
