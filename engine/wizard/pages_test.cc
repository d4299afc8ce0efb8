// The main window's controls as the form table places them, and the pages: what each shows,
// the Back and Proceed bindings, the keyboard and the hint label.
#include <gtest/gtest.h>
#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "engine/wizard/control_ids.h"
#include "engine/wizard/form_setup.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using wizard_test::MainWindowTest;
using wizard_test::SampleFields;
using wizard_test::TestHeader;

// Walks a real main window through its pages by clicking their buttons, and after the steps
// compares Page, the visible controls and the component selection with what is expected. A test
// opens the window with OpenSample or Open, adds components or file types straight to Script where
// it needs them, and then clicks. VisibleControls reports names in the order of its own table, so
// expected lists must keep that order. The fixture's installations_ is expected to be 1 where a
// path ends in the installation. WindowRectIn turns a screen rectangle into the parent's client
// coordinates, the system the form table's bounds are given in.
RECT WindowRectIn(HWND window, HWND parent) {
  RECT rect;
  GetWindowRect(window, &rect);
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

class PagesTest : public MainWindowTest {
 protected:
  // Returns the form by reference, which rules out ASSERT_EQ here because that needs a void
  // function; after a failed Open the test therefore runs on. The readme is always present, and
  // the licence only on request, which decides whether Install leads to the licence page or
  // straight to the installation.
  TFormSetup& OpenSample(bool license = false) {
    TestHeader header;
    header.Fields = SampleFields();
    header.Fields.ReadmeFile = "readme.txt";
    if (license) header.Fields.LicenseFile = "license.txt";
    EXPECT_EQ(Open(header), "");
    return Form();
  }

  // The named controls that are visible now.
  std::vector<std::string> VisibleControls() {
    TFormSetup& f = Form();
    // The order of this table is the order of the result: a control moved here has to move in the
    // expected lists as well.
    const std::pair<const char*, TControl*> controls[] = {
        {"BtnInstall", &f.BtnInstall},       {"BtnReadme", &f.BtnReadme},
        {"BtnComponents", &f.BtnComponents}, {"BtnAdvanced", &f.BtnAdvanced},
        {"BtnExit", &f.BtnExit},             {"LabelHint", &f.LabelHint},
        {"MemoLicense", &f.MemoLicense},     {"LabelLicense", &f.LabelLicense},
        {"BtnLicenseYes", &f.BtnLicenseYes}, {"BtnLicenseNo", &f.BtnLicenseNo},
        {"TreeComponents", &f.TreeComponents}, {"MemoComponent", &f.MemoComponent},
        {"CheckComponentsDetail", &f.CheckComponentsDetail},
        {"BtnBack", &f.BtnBack},             {"BtnProceed", &f.BtnProceed},
        {"BtnAbort", &f.BtnAbort},           {"LabelDone", &f.LabelDone},
        {"BtnDone", &f.BtnDone},             {"LabelReboot", &f.LabelReboot},
        {"BtnRebootNow", &f.BtnRebootNow},   {"BtnRebootLater", &f.BtnRebootLater},
    };
    std::vector<std::string> names;
    for (const auto& [name, control] : controls) {
      // A control with a window of its own is asked through Windows, while a label that is only
      // painted has nothing but its flag. IsWindowVisible is also false when a parent is hidden,
      // so the form itself must be on screen.
      auto* windowed = dynamic_cast<TWinControl*>(control);
      bool visible = windowed ? IsWindowVisible(windowed->Handle()) != FALSE : control->Visible();
      // The flag and the real window must agree, or a page could look right to the code and wrong
      // to the user.
      EXPECT_EQ(visible, control->Visible()) << name;
      if (visible) names.push_back(name);
    }
    return names;
  }

  // Listed in the order of the table in VisibleControls. The previous-installation labels also
  // belong to the main page but have no name there, so they are checked separately.
  const std::vector<std::string> kMainPage = {"BtnInstall", "BtnReadme", "BtnComponents",
                                              "BtnAdvanced", "BtnExit", "LabelHint"};
};

TEST_F(PagesTest, EveryControlOfTheFormTableAtItsPlace) {
  TFormSetup& f = OpenSample();
  RECT client;
  GetClientRect(f.Handle(), &client);
  EXPECT_EQ(client.right, 511);
  EXPECT_EQ(client.bottom, 302);
  LONG style = GetWindowLongA(f.Handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  // Neither bit may be set: the controls have fixed places, and the window cannot be resized or
  // maximised.
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));

  struct Case {
    const char* name;
    TWinControl* control;
    int id;
    // Left, top, right and bottom, not width and height: BtnBack at {49, 266, 155, 295} is 106
    // wide and 29 high.
    RECT bounds;
    bool visible;
    int tab_order;
  };
  // Some rectangles overlap, such as BtnBack and BtnExit, which both start at 49, 266. Pages share
  // the space, so each has to hide what the one before it showed.
  const Case windowed[] = {
      {"MemoLicense", &f.MemoLicense, control_id::kMemoLicense, {7, 7, 505, 245}, false, 5},
      {"TreeComponents", &f.TreeComponents, control_id::kTreeComponents, {7, 7, 505, 189}, false, 12},
      {"MemoComponent", &f.MemoComponent, control_id::kMemoComponent, {7, 190, 505, 246}, false, 8},
      {"BtnBack", &f.BtnBack, control_id::kBtnBack, {49, 266, 155, 295}, false, 9},
      {"BtnExit", &f.BtnExit, control_id::kBtnExit, {49, 266, 249, 295}, true, 4},
      {"BtnLicenseYes", &f.BtnLicenseYes, control_id::kBtnLicenseYes, {252, 266, 372, 295}, false, 6},
      {"BtnProceed", &f.BtnProceed, control_id::kBtnProceed, {287, 266, 393, 295}, false, 10},
      {"BtnInstall", &f.BtnInstall, control_id::kBtnInstall, {49, 126, 249, 155}, true, 0},
      {"BtnReadme", &f.BtnReadme, control_id::kBtnReadme, {49, 161, 249, 190}, true, 1},
      {"BtnAdvanced", &f.BtnAdvanced, control_id::kBtnAdvanced, {49, 231, 249, 260}, true, 3},
      {"BtnLicenseNo", &f.BtnLicenseNo, control_id::kBtnLicenseNo, {385, 266, 505, 295}, false, 7},
      {"BtnAbort", &f.BtnAbort, control_id::kBtnAbort, {399, 266, 505, 295}, false, 11},
      {"BtnComponents", &f.BtnComponents, control_id::kBtnComponents, {49, 196, 249, 225}, true, 2},
      {"CheckComponentsDetail", &f.CheckComponentsDetail, control_id::kCheckComponentsDetail,
       {161, 273, 281, 290}, false, 13},
      {"BtnDone", &f.BtnDone, control_id::kBtnDone, {196, 140, 316, 169}, false, 14},
      {"BtnRebootNow", &f.BtnRebootNow, control_id::kBtnRebootNow, {129, 175, 249, 204}, false, 15},
      {"BtnRebootLater", &f.BtnRebootLater, control_id::kBtnRebootLater, {262, 175, 382, 204}, false, 16},
  };
  for (const Case& c : windowed) {
    // Looking the window up by its id proves both the id and that the control is a direct child of
    // the form. The assertion stops the test here because the checks below use this window.
    HWND window = GetDlgItem(f.Handle(), c.id);
    ASSERT_EQ(window, c.control->Handle()) << c.name;
    RECT rect = WindowRectIn(window, f.Handle());
    EXPECT_TRUE(EqualRect(&rect, &c.bounds)) << c.name << ": " << rect.left << "," << rect.top << ","
                                             << rect.right << "," << rect.bottom;
    EXPECT_EQ(IsWindowVisible(window) != FALSE, c.visible) << c.name;
    EXPECT_EQ(c.control->TabOrder(), c.tab_order) << c.name;
  }
  // Four buttons are marked as default at the same time, but BtnInstall is the only one of them
  // visible when the window opens.
  EXPECT_TRUE(f.BtnInstall.Default());
  EXPECT_TRUE(f.BtnProceed.Default());
  EXPECT_TRUE(f.BtnDone.Default());
  EXPECT_TRUE(f.BtnRebootNow.Default());
  EXPECT_TRUE(f.BtnRebootLater.Cancel());
  EXPECT_TRUE(GetWindowLongA(f.MemoLicense.Handle(), GWL_STYLE) & ES_READONLY);
  EXPECT_TRUE(GetWindowLongA(f.MemoLicense.Handle(), GWL_STYLE) & WS_VSCROLL);
  EXPECT_TRUE(GetWindowLongA(f.MemoComponent.Handle(), GWL_STYLE) & ES_READONLY);
  EXPECT_FALSE(f.MemoComponent.WantReturns());

  // The tree: top-level nodes without lines or buttons, indent 19, both picture lists.
  EXPECT_FALSE(f.TreeComponents.ShowRoot());
  EXPECT_EQ(f.TreeComponents.Indent(), 19);
  EXPECT_EQ(f.TreeComponents.Images(), &f.ImagesComponents);
  EXPECT_EQ(f.TreeComponents.StateImages(), &f.ImagesCheck);
  EXPECT_EQ(f.ImagesComponents.Count(), 6);
  EXPECT_EQ(f.ImagesCheck.Count(), 6);

  // These are read through the control's own properties and not through a window handle, so the
  // table gives left, top, width and height where the one above gives edges.
  struct Graphic {
    const char* name;
    TControl* control;
    int left, top;
    int width, height;  // 0: sized by its text
    bool visible;
  };
  const Graphic graphics[] = {
      {"ImageIconTop", &f.ImageIconTop, 473, 7, 32, 32, true},
      {"ImageIconBottom", &f.ImageIconBottom, 7, 265, 32, 32, true},
      {"LabelLicense", &f.LabelLicense, 7, 247, 0, 0, false},
      {"LabelIdentity", &f.LabelIdentity, 7, 70, 0, 0, true},
      {"LabelHint", &f.LabelHint, 259, 126, 246, 134, true},
      {"LabelDone", &f.LabelDone, 7, 112, 498, 15, false},
      {"LabelReboot", &f.LabelReboot, 7, 147, 498, 15, false},
  };
  for (const Graphic& g : graphics) {
    EXPECT_EQ(g.control->Left(), g.left) << g.name;
    EXPECT_EQ(g.control->Top(), g.top) << g.name;
    // LabelLicense and LabelIdentity take their size from their text and font, so only their place
    // is compared.
    if (g.width) {
      EXPECT_EQ(g.control->Width(), g.width) << g.name;
      EXPECT_EQ(g.control->Height(), g.height) << g.name;
    }
    EXPECT_EQ(g.control->Visible(), g.visible) << g.name;
  }
  // The label counts as visible although it has no text yet; the file-type page fills it later.
  EXPECT_EQ(f.LabelIdentity.Caption(), "");
  EXPECT_TRUE(f.LabelHint.WordWrap());
  EXPECT_FALSE(f.LabelHint.AutoSize());
  EXPECT_EQ(f.LabelDone.Alignment(), TAlignment::kCenter);
  EXPECT_TRUE(f.LabelHint.Transparent() && f.LabelDone.Transparent() && f.LabelIdentity.Transparent());
  EXPECT_EQ(VisibleControls(), kMainPage);
}

TEST_F(PagesTest, TabOrderAndEnterOnTheMainPage) {
  TFormSetup& f = OpenSample();
  std::vector<TWinControl*> order;
  f.BtnInstall.SetFocus();
  // The focus is recorded before each move, so five rounds see the five buttons. Where the fifth
  // move lands is not checked.
  for (int i = 0; i < 5; ++i) {
    order.push_back(TWinControl::FromHandle(GetFocus()));
    f.SelectNext(true);
  }
  EXPECT_EQ(order, (std::vector<TWinControl*>{&f.BtnInstall, &f.BtnReadme, &f.BtnComponents,
                                              &f.BtnAdvanced, &f.BtnExit}));
  // Enter clicks the default button, the Install button, when another control has no use for it.
  f.BtnExit.SetFocus();
  // The focus goes to the form itself, so that no button takes the Enter key for its own click.
  f.SetFocus();
  int installs = 0;
  // Replaces the bound handler, so the click is counted without leaving the main page.
  f.BtnInstall.OnClick = [&] { ++installs; };
  // Posted, not sent: the key has to pass through the message queue that ProcessMessages empties,
  // while a sent message would go directly to the window procedure.
  PostMessageA(f.Handle(), WM_KEYDOWN, VK_RETURN, 1);
  application_.ProcessMessages();
  EXPECT_EQ(installs, 1);
}

TEST_F(PagesTest, InstallWithoutALicenceGoesStraightToTheInstallation) {
  TFormSetup& f = OpenSample();
  f.BtnInstall.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kProgress);
  EXPECT_EQ(installations_, 1);
  // Nothing in the table belongs to the progress page, so an empty list means that the main page
  // was hidden completely.
  EXPECT_EQ(VisibleControls(), std::vector<std::string>{});
}

TEST_F(PagesTest, LicencePageAndBackToTheMainPage) {
  TFormSetup& f = OpenSample(true);
  f.BtnInstall.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kLicense);
  EXPECT_EQ(VisibleControls(), (std::vector<std::string>{"MemoLicense", "LabelLicense", "BtnLicenseYes",
                                                         "BtnLicenseNo", "BtnBack"}));
  EXPECT_EQ(f.LabelLicense.Caption(), "Do you accept the licence?");
  EXPECT_EQ(f.BtnLicenseYes.Caption(), "&Yes");
  EXPECT_EQ(f.BtnLicenseNo.Caption(), "&No");
  EXPECT_EQ(f.MemoLicense.Text(), "Licence terms\r\n");
  EXPECT_TRUE(f.MemoLicense.Focused());

  f.BtnBack.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kMain);
  EXPECT_EQ(VisibleControls(), kMainPage);
  // The second entry loads the file again, and the text must replace the earlier one.
  f.BtnInstall.Click();
  EXPECT_EQ(f.MemoLicense.Text(), "Licence terms\r\n") << "shown once, not twice";
  f.BtnLicenseYes.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kProgress);
  EXPECT_EQ(installations_, 1);
  EXPECT_EQ(VisibleControls(), std::vector<std::string>{});
}

TEST_F(PagesTest, LicenceThatCannotBeLoadedLeavesTheMainPage) {
  TFormSetup& f = OpenSample(true);
  // The file goes after Open has extracted it, but TempPath stays filled. Install therefore still
  // enters the licence page, and the failure comes from LoadLicense, after the main page has been
  // hidden.
  DeleteFileA(f.HeaderFiles[kLicenseFile].TempPath.c_str());
  // The error has to reach the caller, but only after ShowMainPage has put the controls and Page
  // back.
  EXPECT_ANY_THROW(f.BtnInstall.Click());
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kMain);
  EXPECT_EQ(VisibleControls(), kMainPage) << "no page half built";
}

TEST_F(PagesTest, RefusingTheLicenceClosesTheWindow) {
  TFormSetup& f = OpenSample(true);
  f.BtnInstall.Click();
  // The No button shares its handler with Exit, Abort and Reboot later: it closes the form, whose
  // handle can still be asked afterwards.
  f.BtnLicenseNo.Click();
  EXPECT_FALSE(IsWindowVisible(f.Handle()));
}

// A component list for the components page: one fixed, two optional.
void AddComponents(TFormSetup& f) {
  // Gives Program at index 0 as fixed and selected, Tools at 1 as optional and not selected, and
  // Extras at 2 as optional and selected. The tests below rely on these indexes and starting
  // values.
  for (const char* name : {"Program", "Tools", "Extras"}) {
    TComponentData c;
    c.Name = name;
    c.Optional = std::string(name) != "Program";
    c.Selected = std::string(name) != "Tools";
    c.RootFolder = std::make_unique<TComponentFolder>();
    // Moved because the component owns its root folder through a unique_ptr and cannot be copied.
    f.Script.Components.push_back(std::move(c));
  }
  f.UpdateRequired();
  // With true the tree holds the optional components only, so it gets two nodes of the three
  // components.
  f.BuildComponentTree(true);
}

TEST_F(PagesTest, ComponentsPageFromTheMainPageRestoresTheSelectionOnBack) {
  TFormSetup& f = OpenSample();
  AddComponents(f);
  f.PreviousInstallLabels.push_back(std::make_unique<TLabel>(f));
  // The reference stays valid if the vector grows, because the vector holds pointers and the label
  // itself does not move.
  TLabel& previous = *f.PreviousInstallLabels.back();
  f.BtnComponents.Click();
  EXPECT_FALSE(previous.Visible()) << "the previous-installation labels go with the main page";
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kComponents);
  EXPECT_EQ(VisibleControls(), (std::vector<std::string>{"LabelLicense", "TreeComponents", "MemoComponent",
                                                         "BtnBack", "BtnProceed", "BtnAbort"}));
  // Both values are flipped directly in the script data, standing in for ticks in the tree: Tools
  // from false to true and Extras from true to false. Back must undo both from SavedSelected,
  // which was stored as the page opened.
  f.Script.Components[1].Selected = true;
  f.Script.Components[2].Selected = false;
  f.BtnBack.Click();
  EXPECT_EQ(VisibleControls(), kMainPage);
  EXPECT_TRUE(previous.Visible());
  EXPECT_FALSE(f.Script.Components[1].Selected) << "the selection of the page's entry";
  EXPECT_TRUE(f.Script.Components[2].Selected);

  // Proceed to the licence (none here: the installation starts), keeping the new ticks.
  f.BtnComponents.Click();
  f.Script.Components[1].Selected = true;
  // ComponentsProceed sets Page to the licence page even when there is no licence, because
  // BtnLicenseYesClick, which it then calls, does nothing on any other page. That call hides the
  // controls and starts the installation.
  f.BtnProceed.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kProgress);
  EXPECT_TRUE(f.Script.Components[1].Selected);
  EXPECT_EQ(VisibleControls(), std::vector<std::string>{});
}

TEST_F(PagesTest, ComponentsProceedWithALicenceAndBackFromIt) {
  TFormSetup& f = OpenSample(true);
  AddComponents(f);
  f.BtnComponents.Click();
  f.Script.Components[1].Selected = true;
  f.BtnProceed.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kLicense);
  EXPECT_EQ(VisibleControls(), (std::vector<std::string>{"MemoLicense", "LabelLicense", "BtnLicenseYes",
                                                         "BtnLicenseNo", "BtnBack"}));
  // The components page uses the same label for its size line, so Proceed has to put the licence
  // question back.
  EXPECT_EQ(f.LabelLicense.Caption(), "Do you accept the licence?");
  // Back from the licence goes to the main page, not to the components, and never touches the
  // selection. Only Back on the components page itself restores it.
  f.BtnBack.Click();
  EXPECT_EQ(VisibleControls(), kMainPage);
  EXPECT_TRUE(f.Script.Components[1].Selected) << "Back from the licence keeps the changed selection";
}

TEST_F(PagesTest, AdvancedPathWithoutFoldersOrFileTypes) {
  TestHeader header;
  header.Fields = SampleFields();
  // With all three folders empty there is nothing to ask on the folder page, and Folders.Special
  // is expected to be empty.
  header.Fields.AppFolder = header.Fields.AppCommonFolder = header.Fields.AppMenuFolder = "";
  ASSERT_EQ(Open(header), "");
  TFormSetup& f = Form();
  AddComponents(f);
  f.CheckComponentsDetail.SetChecked(true);  // ticked at an earlier visit
  // One click passes two pages: BtnAdvancedClick sets up the folder page, finds no special folder
  // and clicks Proceed itself. With no file types either, FoldersProceed goes on to the
  // components.
  f.BtnAdvanced.Click();
  // No folder row: straight on to the components page with every component.
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kComponents);
  EXPECT_EQ(VisibleControls(), (std::vector<std::string>{"LabelLicense", "TreeComponents", "MemoComponent",
                                                         "CheckComponentsDetail", "BtnBack", "BtnProceed",
                                                         "BtnAbort"}));
  EXPECT_FALSE(f.CheckComponentsDetail.Checked());
  // The advanced path builds the tree with false, which adds the fixed Program to the two optional
  // components.
  EXPECT_EQ(f.ComponentNodes.size(), 3u) << "all components on the advanced path";
  // Back: the skipped folder page would send the user straight here again.
  f.BtnBack.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kMain);
  EXPECT_EQ(VisibleControls(), kMainPage);
  // Going back rebuilds the tree for the main page's path, where the fixed component is left out
  // again.
  EXPECT_EQ(f.ComponentNodes.size(), 2u) << "optional components only";
  EXPECT_FALSE(f.DetailNodesBuilt);
}

TEST_F(PagesTest, AdvancedPathWithFoldersAndFileTypes) {
  TFormSetup& f = OpenSample();
  AddComponents(f);
  TFileType type;
  type.DisplayText = ".dmo -> Demo Document";
  // A single file type is enough to put the file-type page between the folders and the components.
  f.Script.FileTypes.push_back(type);
  f.BtnAdvanced.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kFolders);
  // The client area is 511 wide: 511 / 3 gives 170 in whole numbers, and 511 - 170 - 7 leaves 334
  // for the width.
  EXPECT_EQ(f.LayoutLeft, 170);
  EXPECT_EQ(f.LayoutWidth, 334);
  // LayoutTop starts at the identity label's top, 70, and moves down as rows are built: three rows
  // of 21 with gaps of 7 make 154.
  EXPECT_EQ(f.LayoutTop, 70 + 3 * (21 + 7)) << "below the three folder rows";
  EXPECT_EQ(VisibleControls(), (std::vector<std::string>{"BtnBack", "BtnProceed", "BtnAbort"}));
  f.BtnBack.Click();
  EXPECT_EQ(VisibleControls(), kMainPage);

  // Entering again must start the layout over and build the rows anew, since Back cleared them.
  f.BtnAdvanced.Click();
  f.BtnProceed.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kFileTypes);
  EXPECT_TRUE(f.LabelIdentity.Visible());
  EXPECT_EQ(f.LabelIdentity.Caption(), "Register these file types:");
  EXPECT_EQ(f.LayoutLeft, 28);
  // Starts 7 below the heading; the one check box then adds its height of 17 and another gap of 7.
  EXPECT_EQ(f.LayoutTop, f.LabelIdentity.Top() + f.LabelIdentity.Height() + 7 + 17 + 7) << "below one check box";
  // Special folders exist here, so Back reopens the folder page; without them it would go to the
  // main page.
  f.BtnBack.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kFolders);
  EXPECT_FALSE(f.LabelIdentity.Visible());

  f.BtnProceed.Click();
  // The same button does something else now: the first click led from the folders to the file
  // types and bound Proceed anew, and this one leads on to the components.
  f.BtnProceed.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kComponents);
  EXPECT_FALSE(f.LabelIdentity.Visible());
  EXPECT_TRUE(f.CheckComponentsDetail.Visible());
  // EnterComponentsFromAdvanced binds Back after BtnComponentsClick has bound it for the main
  // page's path. In the other order this click would end on the main page.
  f.BtnBack.Click();
  EXPECT_EQ(f.Page, TFormSetup::TWizardPage::kFileTypes) << "back from the advanced path's components";
  EXPECT_FALSE(f.CheckComponentsDetail.Visible());
  f.BtnAbort.Click();
  EXPECT_FALSE(IsWindowVisible(f.Handle()));
}

TEST_F(PagesTest, HintLabelFollowsTheMouse) {
  TFormSetup& f = OpenSample();
  // The application's hint event, as the creation handler connects it.
  struct Case {
    const char* name;
    int x, y;
    std::string hint;
  };
  // A reference to the label, so that its position can be taken from where it was really placed;
  // its width depends on the text.
  TLabel& publisher = *f.HeaderLabels[1];
  // The points are client coordinates inside the bounds checked above: 60, 140 lies in the Install
  // button, which spans 49 to 249 and 126 to 155. The empty space comes straight after a button,
  // so it also shows that the old hint is cleared.
  const Case cases[] = {
      {"Install button", 60, 140, "Installs Mirelda Vantrell Demo 1.0 with the usual parts"},
      {"empty window space", 300, 50, ""},
      {"readme button: the long part", 60, 170, "Opens the readme in its program"},
      {"publisher link", publisher.Left() + 2, publisher.Top() + 2, "Mirelda\rhttps://www.mirelda.example/"},
      {"Exit button", 60, 280, "Leaves the installation"},
  };
  for (const Case& c : cases) {
    MoveMouseTo(c.x, c.y);
    EXPECT_EQ(f.LabelHint.Caption(), c.hint) << c.name;
  }
  // A disabled button still shows its hint.
  f.BtnAdvanced.SetEnabled(false);
  // Windows gives a disabled window no mouse messages, so the hint cannot depend on the button
  // receiving them. The label still holds the Exit hint from the last case, so a match proves that
  // it changed.
  MoveMouseTo(60, 240);
  EXPECT_EQ(f.LabelHint.Caption(), "Folders and file types");
}

}  // namespace
}  // namespace vantrell
