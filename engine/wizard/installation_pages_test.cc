// The installation inside the test program, on packages that vpack's library builds into a
// scratch folder: where each error goes, the end pages, the restart request, the progress rows
// and the removal of what an earlier installation left.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/files/win32_test_support.h"
#include "engine/install/manifest_packages.h"
#include "engine/registry/owned_key.h"
#include "engine/wizard/form_setup.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using testing::Win32FileExists;
using testing::Win32ReadFile;
using wizard_test::BoxAnswerer;

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

std::string Escaped(std::string path) {
  std::string out;
  for (char c : path) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

void DeleteProductKeys(const std::string& product) {
  if (const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kMakerKey, KEY_ALL_ACCESS)) {
    RegDeleteValueA(key.get(), product.c_str());
  }
  RegDeleteKeyA(HKEY_LOCAL_MACHINE,
                ("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + product).c_str());
}

// A product of four files in an application folder of the scratch folder, installed by the
// main window of the test program.
class InstallationTest : public ::testing::Test {
 protected:
  InstallationTest() : product_("Installation Test " + std::to_string(GetCurrentProcessId())) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"}) WriteText(scratch_.Path(name), std::string("file ") + name);
    WriteText(scratch_.Path("UnPentaro.exe"), "MZ uninstaller stand-in");
    app_ = scratch_.Path("App");
    DeleteProductKeys(product_);
  }
  ~InstallationTest() override {
    Close();
    DeleteProductKeys(product_);
    char windows[MAX_PATH + 1] = {};
    GetWindowsDirectoryA(windows, sizeof windows);
    if (const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kSharedDllsKey, KEY_ALL_ACCESS)) {
      RegDeleteValueA(key.get(), (std::string(windows) + "\\UnPentaro.exe").c_str());
    }
  }

  // The manifest with `files` in the application folder and `finish` as its [finish] table.
  std::string Manifest(const std::vector<std::string>& files, const std::string& finish = "show_completion_page = true") {
    std::string list;
    for (const std::string& f : files) list += (list.empty() ? "\"" : ", \"") + f + "\"";
    return "[product]\npublisher = \"Mirelda\"\nname = \"" + product_ +
           "\"\nversion = \"1.0\"\nrelease_date = 2024-05-01\n\n[folders]\napplication = \"" + Escaped(app_) +
           "\"\n\n[finish]\n" + finish + "\n\n[package]\nuninstaller = \"UnPentaro.exe\"\n\n[[component]]\nname = "
           "\"Program\"\n[[component.folder]]\npath = \"%APPFOLDER%\"\nfile = [" + list + "]\n";
  }

  // Builds the package of `manifest` and opens the main window on it, prepared.
  void Open(const std::string& manifest) {
    const std::string package = scratch_.Path("setup" + std::to_string(++packages_) + ".pkg");
    install_test::BuildManifestPackage(manifest, scratch_.Path(), package);
    form_ = std::make_unique<TFormSetup>(application_, package);
    form_->Seams.RemovesOwnFileAtEnd = false;
    form_->Seams.RestartWindows = [this] {
      ++restarts_;
      return restart_works_;
    };
    form_->FormCreate();
    form_->FormShow();
    form_->Show();
    form_->Prepare();
  }

  void Close() {
    if (!form_) return;
    form_->FormDestroy();
    form_.reset();
  }

  std::string Log() { return Win32ReadFile(form_->Previous.LogPath); }

  testing::Win32ScratchFolder scratch_;
  std::string product_;
  std::string app_;
  TApplication application_;
  std::unique_ptr<TFormSetup> form_;
  int packages_ = 0;
  int restarts_ = 0;
  bool restart_works_ = true;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// The installed-files section: the lines after the components up to the first "%%%".
std::vector<std::string> InstalledFiles(const std::string& log) {
  std::vector<std::string> lines = Lines(log), files;
  bool in_section = false;
  for (const std::string& line : lines) {
    if (line == "%%%") break;
    if (in_section) files.push_back(line);
    if (line == "S" || line == "SR" || line == "R") in_section = true;  // the one component's flag line
  }
  return files;
}

TEST_F(InstallationTest, CompletesWithTheFilesLoggedAndTheCompletionPage) {
  Open(Manifest({"a.txt", "b.txt"}));
  form_->RunInstallation();
  for (const char* name : {"a.txt", "b.txt"})
    EXPECT_EQ(Win32ReadFile(app_ + "\\" + name), std::string("file ") + name);
  EXPECT_EQ(form_->Previous.LogPath, app_ + "\\Pentaro.log");
  char windows[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(windows, sizeof windows);
  EXPECT_EQ(InstalledFiles(Log()), (std::vector<std::string>{std::string(windows) + "\\UnPentaro.exe",
                                                             app_ + "\\a.txt", app_ + "\\b.txt"}));
  EXPECT_TRUE(form_->LabelDone.Visible());
  EXPECT_EQ(form_->LabelDone.Caption(), form_->Messages.Format(45, {product_ + " 1.0"}));
  EXPECT_TRUE(form_->BtnDone.Visible());
  EXPECT_EQ(form_->BtnDone.Caption(), form_->Messages.Get(46));
  EXPECT_FALSE(form_->BtnRebootNow.Visible());
  EXPECT_FALSE(form_->Previous.RegistryLog) << "released at the end";
}

// A destination that is a folder fails; No ends the file phase there, the rest still runs.
TEST_F(InstallationTest, NoToAnErrorOnTheThirdFileSkipsTheRestOfTheFilesButFinishes) {
  CreateDirectoryA(app_.c_str(), nullptr);
  CreateDirectoryA((app_ + "\\b.txt").c_str(), nullptr);
  Open(Manifest({"a.txt", "b.txt", "c.txt"}));
  {
    BoxAnswerer no(IDNO);
    form_->RunInstallation();
    std::vector<BoxAnswerer::Box> boxes = no.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    const std::string title = "Mirelda " + product_ + " 1.0";  // ProductTitle
    // The parts joined by two carriage returns; the error text as the file placement built it.
    EXPECT_EQ(boxes[0].text, form_->Messages.Format(66, {title}) + "\r\r" +
                                 form_->Messages.Format(73, {app_ + "\\b.txt"}) + "\r\r" + form_->Messages.Get(70) +
                                 "\r\r" + form_->Messages.Format(67, {title}));
    EXPECT_EQ(boxes[0].caption, form_->Caption());
  }
  // The completion text of an installation in which an error was reported.
  EXPECT_EQ(form_->LabelDone.Caption(), form_->Messages.Format(69, {product_ + " 1.0"}));
  EXPECT_FALSE(Win32FileExists(app_ + "\\c.txt")) << "the files after the refused one are skipped";
  const std::vector<std::string> files = InstalledFiles(Log());
  ASSERT_EQ(files.size(), 2u) << "the uninstaller and a.txt; b.txt is not logged";
  EXPECT_EQ(files[1], app_ + "\\a.txt");
  // The registry phase ran after the early end: the uninstall entry is there.
  EXPECT_NE(Log().find("Uninstall\\" + product_ + "\tUninstallString"), std::string::npos);
}

TEST_F(InstallationTest, YesToAnErrorGoesOnWithoutLoggingTheFailedFile) {
  CreateDirectoryA(app_.c_str(), nullptr);
  CreateDirectoryA((app_ + "\\b.txt").c_str(), nullptr);
  Open(Manifest({"a.txt", "b.txt", "c.txt"}));
  {
    BoxAnswerer yes(IDYES);
    form_->RunInstallation();
    EXPECT_EQ(yes.Boxes().size(), 1u);
  }
  EXPECT_EQ(Win32ReadFile(app_ + "\\c.txt"), "file c.txt");
  const std::vector<std::string> files = InstalledFiles(Log());
  EXPECT_EQ(files.size(), 3u) << "a file not placed is not logged as installed";
  EXPECT_EQ(std::count(files.begin(), files.end(), app_ + "\\b.txt"), 0);
  EXPECT_EQ(form_->LabelDone.Caption(), form_->Messages.Format(69, {product_ + " 1.0"}));
}

// A destination in use goes to a replacement name: the restart page, and Restart now asks the
// system (here the test's stand-in), saying so when it refuses.
TEST_F(InstallationTest, AFileInUseLeadsToTheRestartPage) {
  CreateDirectoryA(app_.c_str(), nullptr);
  WriteText(app_ + "\\a.txt", "the old a.txt");
  HANDLE held = CreateFileA((app_ + "\\a.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  Open(Manifest({"a.txt"}, "show_completion_page = false"));
  form_->RunInstallation();
  CloseHandle(held);
  EXPECT_EQ(Win32ReadFile(app_ + "\\a.txt"), "the old a.txt") << "replaced at the next start";
  EXPECT_TRUE(form_->Script.Finish.InstallFlags & kFlagRestart);
  EXPECT_TRUE(form_->LabelDone.Visible()) << "the restart page shows without the completion flag";
  EXPECT_TRUE(form_->LabelReboot.Visible());
  EXPECT_TRUE(form_->BtnRebootNow.Visible());
  EXPECT_TRUE(form_->BtnRebootLater.Visible());
  EXPECT_FALSE(form_->BtnDone.Visible());
  EXPECT_EQ(form_->LabelReboot.Caption(), form_->Messages.Get(47));
  EXPECT_EQ(InstalledFiles(Log()).back(), app_ + "\\a.txt") << "logged under its real name";

  restart_works_ = false;
  BoxAnswerer ok(IDOK);
  form_->BtnRebootNow.Click();
  EXPECT_EQ(restarts_, 1);
  ASSERT_EQ(ok.Boxes().size(), 1u) << "a refused restart is said";
  form_.release();  // closed by the click
}

TEST_F(InstallationTest, AnUpdateRemovesWhatItNoLongerInstallsAndKeepsTheRest) {
  Open(Manifest({"a.txt", "b.txt", "c.txt"}));
  form_->RunInstallation();
  Close();
  ASSERT_TRUE(Win32FileExists(app_ + "\\b.txt"));

  Open(Manifest({"a.txt", "c.txt"}));
  EXPECT_EQ(form_->Previous.LogPath, app_ + "\\Pentaro.log") << "found through the registry";
  ASSERT_TRUE(form_->Previous.OldFiles);
  form_->RunInstallation();
  EXPECT_FALSE(Win32FileExists(app_ + "\\b.txt")) << "dropped by the update";
  EXPECT_TRUE(Win32FileExists(app_ + "\\a.txt"));
  EXPECT_TRUE(Win32FileExists(app_ + "\\c.txt"));
}

// An update that stops half-way must not remove the earlier copies of files it did not reach.
TEST_F(InstallationTest, AnUpdateEndedEarlyKeepsThePreviousCopiesOfSkippedFiles) {
  Open(Manifest({"a.txt", "b.txt", "c.txt", "d.txt"}));
  form_->RunInstallation();
  Close();
  testing::Win32ScratchFolder::RemoveTree(app_ + "\\c.txt\\");
  DeleteFileA((app_ + "\\b.txt").c_str());
  CreateDirectoryA((app_ + "\\b.txt").c_str(), nullptr);  // b fails now

  Open(Manifest({"a.txt", "b.txt", "c.txt", "d.txt"}));
  {
    BoxAnswerer no(IDNO);
    form_->RunInstallation();
  }
  EXPECT_EQ(Win32ReadFile(app_ + "\\c.txt"), "file c.txt") << "skipped, so the earlier copy stays";
  EXPECT_EQ(Win32ReadFile(app_ + "\\d.txt"), "file d.txt");
}

// What the previous log lists is carried only while it is still a file: one deleted since, or a
// folder now, is gone from the new log.
TEST_F(InstallationTest, AnUpdateEndedEarlyCarriesOnlyThePreviousFilesThatStillExist) {
  Open(Manifest({"a.txt", "b.txt", "c.txt", "d.txt"}));
  form_->RunInstallation();
  Close();
  DeleteFileA((app_ + "\\b.txt").c_str());
  CreateDirectoryA((app_ + "\\b.txt").c_str(), nullptr);  // b fails now
  DeleteFileA((app_ + "\\c.txt").c_str());

  Open(Manifest({"a.txt", "b.txt", "c.txt", "d.txt"}));
  {
    BoxAnswerer no(IDNO);
    form_->RunInstallation();
  }
  const std::vector<std::string> files = InstalledFiles(Log());
  auto listed = [&](const char* name) {
    return std::find(files.begin(), files.end(), app_ + "\\" + name) != files.end();
  };
  EXPECT_TRUE(listed("a.txt"));
  EXPECT_FALSE(listed("b.txt")) << "a folder now";
  EXPECT_FALSE(listed("c.txt")) << "deleted since";
  EXPECT_TRUE(listed("d.txt")) << "skipped, its earlier copy carried";
}

TEST_F(InstallationTest, WithoutAnEndPageTheWindowClosesRightAway) {
  Open(Manifest({"a.txt"}, "show_completion_page = false"));
  form_->RunInstallation();
  EXPECT_FALSE(form_->LabelDone.Visible());
  EXPECT_FALSE(form_->BtnDone.Visible());
  EXPECT_FALSE(IsWindowVisible(form_->Handle()));
  form_.release();  // closed
}

}  // namespace
}  // namespace vantrell
