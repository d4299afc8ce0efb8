#pragma once
// TFormSetup: the main window of the installer and the owner of all run-time state.
// Start-up (creation, show, destruction) lives in form_setup.cc; later subsystems add their own
// files with the methods they need.

#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "core/folders/folder_variables.h"
#include "core/folders/special_folders.h"
#include "core/folders/system_folders.h"
#include "core/package/messages.h"
#include "core/package/package.h"
#include "core/script/component_tree.h"
#include "core/script/components.h"
#include "core/script/data_files.h"
#include "core/script/file_types.h"
#include "core/script/finish_options.h"
#include "core/script/header_fields.h"
#include "core/util/sorted_strings.h"
#include "engine/install/shell_link.h"
#include "engine/package/volume_host_win32.h"
#include "engine/script/support_library.h"
#include "engine/wizard/background.h"
#include "ui/application.h"
#include "ui/button.h"
#include "ui/check_box.h"
#include "ui/edit.h"
#include "ui/form.h"
#include "ui/image.h"
#include "ui/image_list.h"
#include "ui/label.h"
#include "ui/rich_edit.h"
#include "ui/tree_view.h"
#include "ui/url_label.h"

namespace vantrell {

// The key under HKEY_LOCAL_MACHINE of the engine's own values.
inline constexpr const char* kSetupValueKey = "Software\\Mirelda\\Harlune";

// The release date (days since 30 December 1899) in the user's long date format.
std::string LongDateText(int32_t day_number);

class TFormSetup : public TForm {
 public:
  // `package_path` is the program's one argument; it is kept as given, since every volume
  // name is formed from it.
  TFormSetup(TApplication& application, std::string package_path);
  ~TFormSetup() override;

  // The start-up handlers, in the order the program calls them. FormCreate and FormShow throw;
  // the caller reports the error.
  void FormCreate();
  void FormShow();
  void FormDestroy();
  // Loads the script and everything the wizard needs before the message loop (runs once).
  void Prepare();

  // -- State filled at creation
  std::string TempFolder;  // ends in a backslash
  MessageTable Messages;
  std::vector<std::string> ExtractedFiles;
  std::string HeaderScript;
  uint8_t BackgroundEnabled = 0;
  std::array<uint8_t, kBackgroundSettingsSize> BackgroundSettings{};
  bool CanInstall = false;
  bool Prepared = false;
  vantrell::SupportLibrary SupportLibrary;
  SystemFolders Folders;  // read by the preparation sequence
  // In-process tests run the window inside the test program, whose file must stay.
  bool RemovesOwnFileAtEnd = true;

  // Temporary copies of the header files (empty: none made); deleted when the window goes.
  std::string IconTempPath, ReadmeTempPath, LicenseTempPath, LibraryTempPath, BackgroundTempPath;

  Package& PackageFile() { return package_; }

  // -- Preparation (preparation.cc): the script records and what the wizard starts from
  // Filled by the show handler from the header: the folder fields' items, and the temporary
  // names of the header files (TempFolder + the name as stored, also when the copy was written
  // under a numbered name).
  vantrell::SpecialFolders SpecialFolders;
  std::string IconTempName, ReadmeTempName, LicenseTempName, LibraryTempName, BackgroundTempName;
  std::string SystemFoldersText;  // GetSystemFolders's text
  // Per header file in ExtractedFiles, the copy actually written: the installation copies from it.
  std::vector<std::string> ExtractedTempPaths;
  std::vector<TComponentData> Components;
  TDataFiles DataFiles;  // DataFileNames, the five arrays per data file, InstalledPaths
  std::string RegistryScript;
  std::vector<TFileType> FileTypes;  // in record order, each listed under its DisplayText
  TFinishOptions FinishOptions;  // InstallFlags, RunAfterInstall ... UninstallShortcut
  // What the top level of TreeComponents shows, node for node.
  std::vector<ComponentTreeNode> ComponentNodes;

  // The one variable at the start of `path` replaced by its folder, and whether it is shared.
  ExpandedPath ExpandFolderVariable(const std::string& path) const;
  // ExpandFolderVariable for the top-level folder names of the components.
  FolderExpander TopLevelFolderExpander() const;
  // The script sections, in package order, from the package's current position. They throw
  // EInOutError, EDecompressionError or EPackageDamaged.
  void ReadComponents();
  void ReadDataFiles();  // after ExtractedFiles is complete
  void ReadFolderTrees();
  void ReadRegistryScript();
  void ReadFileTypes();
  void ReadFinishOptions();
  void ReadLogProgram();
  // Recomputes Required and the state images of the tree's top-level nodes.
  void UpdateRequired();
  // Fills TreeComponents with a node per component (only the optional ones when asked).
  void BuildComponentTree(bool only_optional);
  // Lists each component's top-level folders under their expansion again.
  void RefreshFolderPaths();
  // Call points of later units (preparation_hooks.cc until they exist).
  void ShowBackgroundWindow();

  // -- An earlier installation (engine/install/previous_log.cc), read by the preparation
  // The earlier log found through the engine's registry value: its folders, the component
  // choices, OldFiles and RegistryLog, the carried file-type blocks and the notice on the main
  // page. Throws EInOutError only when the log exists but cannot be opened.
  void ReadPreviousLog();
  // One line of the previous-installation notice below the ones shown so far.
  void AddPreviousNotice(const std::string& text);
  std::string LogPath;  // empty: no usable earlier log (the installation chooses a name)
  std::optional<TSortedStrings> OldFiles;     // paths the earlier installation left
  std::optional<TSortedStrings> RegistryLog;  // registry lines, kept across installations

  // -- The installation (engine/install/) and its end pages
  TShellLink ShellLink;
  bool ErrorReported = false;  // an error was put to the user and passed over
  // Shows the error prompt (Yes/No); throws EAbortInstallation on No.
  void AskContinue(const std::string& error_text);
  void FinishInstallation();
  void ShowInstallationAborted();
  // Restarts Windows; tests replace it so that they never do.
  std::function<bool()> RestartWindows;
  // What Install and the licence's Yes start: RunInstallation, unless a test of the pages puts a
  // stand-in here (the installation would write to the test machine).
  std::function<void()> StartInstallation;

  // -- Header fields (header_fields.cc), read by the show handler
  // The next field of HeaderScript; HeaderPos then stands on its form feed. Throws
  // EPackageDamaged when the text ends before the form feed.
  std::string ReadField();
  size_t HeaderPos() const;
  // Fields 1 to 11: the header line, caption, buttons, header files, the registry value and
  // CanInstall. Fields 12 to 14: SpecialFolders. Fields 15 to 17 (with the background).
  void ReadIdentityFields();
  void ReadFolderFields();
  void ReadBackgroundFields();
  // A transparent label or link label on the window, kept in HeaderLabels.
  TLabel* AddHeaderLabel(int left, int top, const std::string& text);
  TURLLabel* AddHeaderLink(int left, int top, const std::string& text, const std::string& address);
  std::string PublisherName, PublisherUrl, ProductName, ProductUrl, ProductVersion, InfoLine;
  int32_t ReleaseDate = 0;
  std::string PublisherText, ProductTitle;
  std::string BackgroundTopText, BackgroundBottomText;  // for the background window
  // The header line, date and info labels, then messages 14 and 15 when CanInstall is false.
  std::vector<std::unique_ptr<TLabel>> HeaderLabels;

  // -- Wizard (engine/wizard/): pages, window background, About entry
  enum class TWizardPage { kMain, kLicense, kFolders, kFileTypes, kComponents, kProgress, kEnd };
  TWizardPage Page = TWizardPage::kMain;
  // Labels of the previous-installation notice; shown and hidden with the main page.
  std::vector<std::unique_ptr<TLabel>> PreviousInstallLabels;
  int LayoutLeft = 0, LayoutTop = 0, LayoutWidth = 0;  // next run-time row of the advanced pages
  int ProgressTop = 0;                                  // next progress row
  bool DetailNodesBuilt = false;

  void FormPaint(HDC dc);
  void FormActivate() {}
  void BtnInstallClick();
  void BtnReadmeClick();
  void BtnComponentsClick();
  void BtnAdvancedClick();
  void BtnLicenseYesClick();
  void BtnDoneClick();
  void BtnRebootNowClick();
  void CheckComponentsDetailClick();
  void TreeComponentsChange(TTreeNode* node);
  void TreeComponentsMouseDown(TMouseButton button, int x, int y);
  void TreeComponentsKeyDown(WORD& key);
  // The page steps that the transitions share.
  void HideMainPage();
  void ShowMainPage();
  void EnterLicensePage();  // from the main page
  void BackFromLicense();
  void BackFromFolders();
  void FoldersProceed();
  void EnterFileTypePage();
  void BackFromFileTypes();
  void FileTypesProceed();
  void EnterComponentsFromAdvanced();
  void BackFromComponentsMain();
  void BackFromComponentsAdvanced();
  void ComponentsProceed();
  // Steps that later units fill (page_hooks.cc until they exist).
  void LoadLicense();
  void RunInstallation();
  std::string SizeLine();
  void BuildFolderRows();
  void StoreFolderRows();
  void DestroyFolderRows();
  void BuildFileTypeChecks();
  void StoreFileTypeChecks();
  void DestroyFileTypeChecks();
  // The system menu's About entry and its box.
  void AddAboutEntry();
  void ShowAbout();

  // -- What the pages work with (engine/wizard/components_page.cc, license_page.cc,
  // advanced_page.cc, background_window.cc)
  int64_t SelectedBytes = 0;  // total of the last size line; 64 bits, a package may hold more
  // Free bytes of the program-files drive (-1: unknown); the size line's share. Replaceable.
  std::function<int64_t()> FreeSpace;
  // Hands a file to the shell to open in its program; tests replace it.
  std::function<void(HWND owner, const std::string& verb, const std::string& file, int show)> ShellOpen;
  // Adds the folder and item nodes under every component node; a node is filled when it first
  // opens, so a component of many thousand files costs nothing until it is looked at.
  void BuildDetailNodes();
  void FillDetailNode(TTreeNode* node);
  std::unordered_map<TTreeNode*, const TComponentFolder*> UnfilledDetailNodes;
  // Inverts the selection of a component node's component when the user may change it.
  void ToggleComponentNode(TTreeNode* node);
  // The rows of the folder page, one per SpecialFolders entry, while the page is shown.
  struct TFolderRow {
    std::unique_ptr<TLabel> CaptionLabel;
    std::unique_ptr<TEdit> PathEdit;
    std::unique_ptr<TButton> BrowseButton;
  };
  std::vector<TFolderRow> FolderRows;
  // Per FileTypes entry its check box while the file-type page is shown (none: LogOnly).
  std::vector<std::unique_ptr<TCheckBox>> FileTypeChecks;
  // Row makers of the advanced pages: they place at LayoutLeft/LayoutTop/LayoutWidth and move
  // LayoutTop below what they made. `id` is the edit's or check box's control ID.
  TEdit* AddLabelledEdit(const std::string& caption, int id, std::unique_ptr<TLabel>& label,
                         std::unique_ptr<TEdit>& edit);
  void AddFolderRow(const std::string& caption, int row, TFolderRow& controls);
  std::unique_ptr<TCheckBox> AddOptionCheckBox(const std::string& caption, int id);
  // The "..." button of folder row `row`: the folder picker opens here.
  void BtnFolderClick(size_t row);
  // The full-screen window behind the wizard; made at start-up, shown only when asked for.
  std::unique_ptr<TFormBackground> FormBackground;
  void CreateBackgroundWindow();
  // Fills the background window from BackgroundSettings, the picture and the two texts. Throws
  // EPackageDamaged for a damaged settings block; a picture that cannot be loaded is left out.
  void ApplyBackgroundSettings();

  // -- Pictures of the component tree (before the controls: the tree shows them until it goes)
  TImageList ImagesComponents;
  TImageList ImagesCheck;

  // -- Controls, in the creation order of the form
  TImage ImageIconTop;
  TImage ImageIconBottom;
  TLabel LabelLicense;
  TLabel LabelIdentity;
  TLabel LabelHint;
  TLabel LabelDone;
  TLabel LabelReboot;
  TRichEdit MemoLicense;
  TTreeView TreeComponents;
  TMemo MemoComponent;
  TButton BtnBack;
  TButton BtnExit;
  TButton BtnLicenseYes;
  TButton BtnProceed;
  TButton BtnInstall;
  TButton BtnReadme;
  TButton BtnAdvanced;
  TButton BtnLicenseNo;
  TButton BtnAbort;
  TButton BtnComponents;
  TCheckBox CheckComponentsDetail;
  TButton BtnDone;
  TButton BtnRebootNow;
  TButton BtnRebootLater;

  void BtnExitClick();

 protected:
  LRESULT WndProc(UINT message, WPARAM w_param, LPARAM l_param) override;

 private:
  void LayOutControls();
  void BindWizardHandlers();
  // The rest of the show handler is skipped after an error: nothing may install then.
  void KeepFromInstalling();
  void ExtractHeaderFile(const std::string& file_name, std::string& temp_name, std::string& temp_path);
  void LoadHeaderIcon();
  bool WriteSetupValue();
  // The prompt for a missing volume: message 50 with the volume number.
  bool AskForVolume(int volume);

  TApplication& application_;
  std::string package_path_;
  Win32VolumeHost volume_host_;
  Package package_;
  bool destroyed_ = false;
  std::optional<HeaderFieldReader> header_reader_;
  TIcon icon_, small_icon_;  // the header's icon, shown by both images and the window
};

}  // namespace vantrell
