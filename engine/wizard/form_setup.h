#pragma once
// TFormSetup: the main window of the installer. It holds the package's state in core's own
// aggregates (header fields, header files, folders, script, previous installation) and shows
// the wizard's pages. Start-up (creation, header fields, preparation) lives in engine/setup/, the
// pages and the installation's page in engine/wizard/.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <windows.h>

#include "core/folders/folder_variables.h"
#include "core/install/install_log.h"
#include "core/package/messages.h"
#include "core/package/package.h"
#include "core/script/component_tree.h"
#include "core/script/header_fields.h"
#include "core/script/setup_script.h"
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

// The release date (days since 30 December 1899) in the user's long date format.
std::string LongDateText(int32_t day_number);

// What in-process tests replace: what would change the test machine or wait for a person.
struct TSetupSeams {
  // The test program's own file must stay.
  bool RemovesOwnFileAtEnd = true;
  // Restarts Windows (the real restart when empty).
  std::function<bool()> RestartWindows;
  // What Install and the licence's Yes start (RunInstallation when empty).
  std::function<void()> StartInstallation;
  // Free bytes of the program-files drive, -1 unknown (the real drive when empty).
  std::function<int64_t()> FreeSpace;
  // Hands a file to the shell to open in its program (ShellExecuteA when empty).
  std::function<void(HWND owner, const std::string& verb, const std::string& file, int show)> ShellOpen;
};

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
  // The full-screen window behind the wizard: made at start-up, shown only when the package
  // asks for it.
  void CreateBackgroundWindow();
  void ShowBackgroundWindow();
  // Installs the selection and shows the end page (what Install starts).
  void RunInstallation();

  Package& PackageFile() { return package_; }
  // [publisher " "] product [" " version]: the caption's and the prompts' argument.
  std::string ProductTitle() const { return vantrell::ProductTitle(Header); }
  // Where the header script's reader stopped: the form feed of the last field read.
  size_t HeaderPos() const { return header_pos_; }

  // -- What the package holds, as the start-up read it
  std::string TempFolder;  // ends in a backslash
  MessageTable Messages;
  std::string HeaderScript;
  uint8_t BackgroundEnabled = 0;
  std::array<uint8_t, kBackgroundSettingsSize> BackgroundSettings{};
  HeaderFields Header;
  HeaderFileCopies HeaderFiles;
  // The copies in data-file order, listed by the preparation.
  ExtractedHeaderFiles Extracted;
  FolderTable Folders;
  SetupScript Script;
  PreviousInstallation Previous;
  bool CanInstall = false;
  // The preparation ran to its end and the support library did not veto: the one state in which
  // the installation may run, whatever button or message asks for it.
  bool PreparationAccepted = false;
  vantrell::SupportLibrary SupportLibrary;
  TSetupSeams Seams;

  // -- The component tree
  // Recomputes Required and the state images of the tree's top-level nodes.
  void UpdateRequired();
  // Fills TreeComponents with a node per component (only the optional ones when asked).
  void BuildComponentTree(bool only_optional);
  // Inverts the selection of a component node's component when the user may change it.
  void ToggleComponentNode(TTreeNode* node);
  // Adds the folder and item nodes under every component node; a node is filled when it first
  // opens, so a component of many thousand files costs nothing until it is looked at.
  void BuildDetailNodes();
  void TreeComponentsKeyDown(WORD& key);
  // The components page's line of the selection's size and its share of the free space.
  std::string SizeLine();
  // What the top level of TreeComponents shows, node for node.
  std::vector<ComponentTreeNode> ComponentNodes;
  std::unordered_map<TTreeNode*, const TComponentFolder*> UnfilledDetailNodes;
  bool DetailNodesBuilt = false;
  int64_t SelectedBytes = 0;  // total of the last size line; 64 bits, a package may hold more

  // -- Pages
  enum class TWizardPage { kMain, kLicense, kFolders, kFileTypes, kComponents, kProgress, kEnd };
  TWizardPage Page = TWizardPage::kMain;
  // Page = `page`, and the window told that its page changed (a double-click's second half
  // must not land on the new page).
  void SetPage(TWizardPage page);
  void ShowMainPage();
  void HideMainPage();
  // The earlier log found through the engine's registry value: its folders, the component
  // choices, the old files and registry lines, the carried file-type blocks and the notice on
  // the main page. Throws EInOutError only when the log exists but cannot be opened.
  void ReadPreviousLog();
  // The header line, date and info labels, then the two lines shown when CanInstall is false.
  std::vector<std::unique_ptr<TLabel>> HeaderLabels;
  // Labels of the previous-installation notice; shown and hidden with the main page.
  std::vector<std::unique_ptr<TLabel>> PreviousInstallLabels;
  // The rows of the folder page, one per special folder, while the page is shown.
  struct TFolderRow {
    std::unique_ptr<TLabel> CaptionLabel;
    std::unique_ptr<TEdit> PathEdit;
    std::unique_ptr<TButton> BrowseButton;
  };
  std::vector<TFolderRow> FolderRows;
  // Per file type its check box while the file-type page is shown (none: LogOnly).
  std::vector<std::unique_ptr<TCheckBox>> FileTypeChecks;
  // Where the advanced pages' row makers place the next row.
  int LayoutLeft = 0, LayoutTop = 0, LayoutWidth = 0;
  std::unique_ptr<TFormBackground> FormBackground;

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

 protected:
  LRESULT WndProc(UINT message, WPARAM w_param, LPARAM l_param) override;

 private:
  // -- Start-up (engine/setup/)
  void LayOutControls();
  // The rest of the show handler is skipped after an error: nothing may install then.
  void KeepFromInstalling();
  // The prompt for a missing volume, with the volume number.
  bool AskForVolume(int volume);
  // The header line, caption, buttons, header files, the Setup value and CanInstall; then the
  // special folders; then (with the background) the picture and its two texts.
  void ShowIdentityFields();
  void ExtractHeaderFiles();
  void AddFolderFields();
  void ApplyBackgroundFields();
  void ExtractHeaderFile(HeaderFile file);
  void LoadHeaderIcon();
  // A transparent label or link label on the window, kept in HeaderLabels.
  TLabel* AddHeaderLabel(int left, int top, const std::string& text);
  TURLLabel* AddHeaderLink(int left, int top, const std::string& text, const std::string& address);
  // Lists each component's top-level folders under their expansion again.
  void RefreshFolderPaths();
  FolderExpander TopLevelFolderExpander() const;

  // -- Pages (engine/wizard/)
  void BindWizardHandlers();
  void FormPaint(HDC dc);
  void BtnInstallClick();
  void BtnReadmeClick();
  void BtnComponentsClick();
  void BtnAdvancedClick();
  void BtnLicenseYesClick();
  void BtnExitClick();
  void CheckComponentsDetailClick();
  void TreeComponentsChange(TTreeNode* node);
  void TreeComponentsMouseDown(TMouseButton button, int x, int y);
  void StartInstallation();
  void EnterLicensePage();
  void LoadLicense();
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
  void FillDetailNode(TTreeNode* node);
  void BuildFolderRows();
  void StoreFolderRows();
  void BuildFileTypeChecks();
  void StoreFileTypeChecks();
  // Row makers of the advanced pages: they place at LayoutLeft/LayoutTop/LayoutWidth and move
  // LayoutTop below what they made. `id` is the edit's or check box's control ID.
  TEdit* AddLabelledEdit(const std::string& caption, int id, std::unique_ptr<TLabel>& label,
                         std::unique_ptr<TEdit>& edit);
  void AddFolderRow(const std::string& caption, int row, TFolderRow& controls);
  std::unique_ptr<TCheckBox> AddOptionCheckBox(const std::string& caption, int id);
  // The "..." button of folder row `row`: the folder picker opens here.
  void BtnFolderClick(size_t row);
  // Fills the background window from BackgroundSettings, the picture and the two texts. Throws
  // EPackageDamaged for a damaged settings block; a picture that cannot be loaded is left out.
  void ApplyBackgroundSettings();
  // The notice of an earlier installation of `title`, released on `previous_date`.
  void ShowPreviousNotice(const std::string& title, int32_t previous_date);
  void AddPreviousNotice(const std::string& text);
  // The end pages.
  void FinishInstallation(bool error_reported);
  void ShowInstallationAborted();
  void BtnDoneClick();
  void BtnRebootNowClick();
  // The system menu's About entry and its box.
  static constexpr UINT kAboutCommand = 1;
  void AddAboutEntry();
  void ShowAbout();

  TApplication& application_;
  std::string package_path_;
  Win32VolumeHost volume_host_;
  Package package_;
  bool prepared_ = false;
  bool installation_started_ = false;  // once per process, however many clicks were queued
  bool installation_running_ = false;  // no close and no other page meanwhile
  bool choosing_folder_ = false;       // the folder picker is open (it pumps messages)
  bool destroyed_ = false;
  size_t header_pos_ = 0;
  TIcon icon_, small_icon_;  // the header's icon, shown by both images and the window
};

}  // namespace vantrell
