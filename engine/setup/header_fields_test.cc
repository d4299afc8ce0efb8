// The header fields read by the real main window from real packages: the header line, the
// date, caption and buttons, the header files, the Setup value and CanInstall, the folders and
// the background fields, and the errors that keep the installation from starting.
#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>

#include "core/util/exceptions.h"
#include "engine/wizard/form_setup.h"
#include "engine/wizard/wizard_test_support.h"
#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::TextExtent;
using wizard_test::DeleteMireldaKey;
using wizard_test::MainWindowTest;
using wizard_test::SampleFields;
using wizard_test::SetupValueRefused;
using wizard_test::TestHeader;

int Right(const TControl& c) { return c.Left() + c.Width(); }
int Bottom(const TControl& c) { return c.Top() + c.Height(); }

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string OwnPath() {
  char path[MAX_PATH + 1] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return path;
}

using HeaderFieldsTest = MainWindowTest;

TEST_F(HeaderFieldsTest, HeaderLineForPublisherAddressAndVersion) {
  struct Control {
    bool link;
    std::string text, url;
  };
  struct Case {
    const char* name;
    std::string publisher, publisher_url, product_url, version;
    std::vector<Control> line;  // after the opening label, before the closing one
    const char* title;
    const char* publisher_text;
  };
  const Case cases[] = {
      {"publisher with address, product with address and version", "Mirelda", "https://m.example/",
       "https://m.example/demo/", "1.0",
       {{true, "Mirelda", "https://m.example/"}, {true, "Vantrell Demo 1.0", "https://m.example/demo/"}},
       "Mirelda Vantrell Demo 1.0", "Mirelda (https://m.example/)"},
      {"publisher without address", "Mirelda", "", "https://m.example/demo/", "1.0",
       {{false, "Mirelda", ""}, {true, "Vantrell Demo 1.0", "https://m.example/demo/"}},
       "Mirelda Vantrell Demo 1.0", "Mirelda"},
      {"no publisher", "", "", "", "2.5",
       {{false, "Vantrell Demo 2.5", ""}}, "Vantrell Demo 2.5", ""},
      {"no version", "Mirelda", "https://m.example/", "", "",
       {{true, "Mirelda", "https://m.example/"}, {false, "Vantrell Demo", ""}},
       "Mirelda Vantrell Demo", "Mirelda (https://m.example/)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHeader header;
    header.Fields = SampleFields();
    header.Fields.PublisherName = c.publisher;
    header.Fields.PublisherUrl = c.publisher_url;
    header.Fields.ProductUrl = c.product_url;
    header.Fields.ProductVersion = c.version;
    ASSERT_EQ(Open(header), "");
    TFormSetup& form = Form();
    ASSERT_GE(form.HeaderLabels.size(), c.line.size() + 4);
    const TLabel& intro = *form.HeaderLabels[0];
    EXPECT_EQ(intro.Caption(), "Welcome to the installation of ");
    EXPECT_EQ(intro.Left(), 7);
    int left = Right(intro);
    for (size_t i = 0; i < c.line.size(); ++i) {
      const TLabel& control = *form.HeaderLabels[1 + i];
      const auto* link = dynamic_cast<const TURLLabel*>(&control);
      EXPECT_EQ(link != nullptr, c.line[i].link) << c.line[i].text;
      EXPECT_EQ(control.Caption(), c.line[i].text);
      EXPECT_EQ(control.Left(), left) << c.line[i].text;
      EXPECT_TRUE(control.Transparent());
      TFont font = form.Font();
      if (link) {
        EXPECT_EQ(link->URL(), c.line[i].url);
        EXPECT_EQ(link->Hint(), c.line[i].text + "\r" + c.line[i].url);
        EXPECT_EQ(link->Font().Name(), "MS Sans Serif") << "the window's font, not Courier New";
        EXPECT_EQ(link->Font().Style(), static_cast<unsigned>(kFontUnderline));
        EXPECT_EQ(link->Font().Color(), RGB(0, 0, 255));
        font.SetStyle(kFontUnderline);
      }
      EXPECT_EQ(control.Width(), TextExtent(font.Handle(), c.line[i].text).cx) << c.line[i].text;
      // A blank follows the publisher; the product is followed directly by the closing label.
      bool is_publisher = !c.publisher.empty() && i == 0;
      left = Right(control) + (is_publisher ? TextExtent(form.Font().Handle(), " ").cx : 0);
    }
    const TLabel& outro = *form.HeaderLabels[1 + c.line.size()];
    EXPECT_EQ(outro.Caption(), " on your computer.");
    EXPECT_EQ(outro.Left(), left);
    for (size_t i = 0; i <= c.line.size() + 1; ++i) EXPECT_EQ(form.HeaderLabels[i]->Top(), 7);

    EXPECT_EQ(form.ProductTitle(), c.title);
    EXPECT_EQ(PublisherText(form.Header), c.publisher_text);
    EXPECT_EQ(form.Caption(), std::string(c.title) + " Setup");
    EXPECT_EQ(application_.Title(), std::string(c.title) + " Setup");
    EXPECT_EQ(form.BtnInstall.Hint(), "Installs " + std::string(c.title) + " with the usual parts");
    Close();
  }
}

TEST_F(HeaderFieldsTest, ReleaseDateInTheLongDateFormatAndTheInfoLineBelowIt) {
  auto long_date = [](WORD year, WORD month, WORD day) {
    SYSTEMTIME time = {};
    time.wYear = year;
    time.wMonth = month;
    time.wDay = day;
    char text[128] = {};
    GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, text, sizeof text);
    return std::string(text);
  };
  struct Case {
    int32_t day;
    std::string date;
  };
  const Case cases[] = {
      {36526, long_date(2000, 1, 1)},
      {1, long_date(1899, 12, 31)},
      {45000, long_date(2023, 3, 15)},
      {2958466, "10000-01-01"},  // past the system's calendar
  };
  EXPECT_NE(cases[0].date.find("2000"), std::string::npos) << cases[0].date;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    EXPECT_EQ(LongDateText(c.day), c.date);
    TestHeader header;
    header.Fields = SampleFields();
    header.Fields.ReleaseDate = c.day;
    ASSERT_EQ(Open(header), "");
    TFormSetup& form = Form();
    EXPECT_EQ(form.Header.ReleaseDate, c.day);
    const TLabel& outro = *form.HeaderLabels[3];
    const TLabel& date = *form.HeaderLabels[4];
    const TLabel& info = *form.HeaderLabels[5];
    EXPECT_EQ(date.Caption(), "Released on " + c.date + " ");
    EXPECT_EQ(date.Left(), 7);
    EXPECT_EQ(date.Top(), Bottom(outro));
    EXPECT_EQ(info.Caption(), "A demo of every feature");
    EXPECT_EQ(info.Left(), 7);
    EXPECT_EQ(info.Top(), Bottom(date));
    EXPECT_EQ(form.HeaderLabels.size(), 6u) << "no notice while the installation is possible";
    Close();
  }
}

TEST_F(HeaderFieldsTest, ButtonCaptionsAndHints) {
  TestHeader header;
  header.Fields = SampleFields();
  ASSERT_EQ(Open(header), "");
  TFormSetup& form = Form();
  struct Case {
    TButton* button;
    const char* caption;
    const char* hint;
  };
  const Case cases[] = {
      {&form.BtnInstall, "&Install", "Installs Mirelda Vantrell Demo 1.0 with the usual parts"},
      {&form.BtnReadme, "&Read me", "Shows the readme|Opens the readme in its program"},
      {&form.BtnComponents, "&Components", "Choose the parts to install"},
      {&form.BtnAdvanced, "&Advanced", "Folders and file types"},
      {&form.BtnExit, "E&xit", "Leaves the installation"},
      {&form.BtnAbort, "Cancel", "Leaves the installation"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.button->Caption(), c.caption);
    EXPECT_EQ(c.button->Hint(), c.hint) << c.caption;
  }
}

TEST_F(HeaderFieldsTest, HeaderFilesGoToTheTemporaryFolder) {
  TestHeader header;
  header.Fields = SampleFields();
  header.Fields.IconFile = "demo.ico";
  header.Fields.ReadmeFile = "readme.txt";
  header.Fields.LicenseFile = "license.rtf";
  header.Fields.LibraryFile = "support.dll";
  ASSERT_EQ(Open(header), "");
  TFormSetup& form = Form();
  struct Case {
    std::string name, temp_name, temp_path, content;
  };
  const Case cases[] = {
      {"demo.ico", form.HeaderFiles[kIconFile].TempName, form.HeaderFiles[kIconFile].TempPath, header.Icon},
      {"readme.txt", form.HeaderFiles[kReadmeFile].TempName, form.HeaderFiles[kReadmeFile].TempPath, header.Readme},
      {"license.rtf", form.HeaderFiles[kLicenseFile].TempName, form.HeaderFiles[kLicenseFile].TempPath, header.License},
      {"support.dll", form.HeaderFiles[kLibraryFile].TempName, form.HeaderFiles[kLibraryFile].TempPath, header.Library},
  };
  std::vector<std::string> written;
  for (const Case& c : cases) {
    EXPECT_EQ(c.temp_name, form.TempFolder + c.name);
    EXPECT_EQ(ReadWhole(c.temp_path), c.content) << c.name;
    written.push_back(c.temp_path);
  }
  EXPECT_TRUE(form.BtnReadme.Enabled());
  // The icon in both images and as the window's icon.
  EXPECT_NE(form.ImageIconTop.Icon(), nullptr);
  EXPECT_EQ(form.ImageIconBottom.Icon(), form.ImageIconTop.Icon());
  EXPECT_EQ(reinterpret_cast<HICON>(SendMessageA(form.Handle(), WM_GETICON, ICON_BIG, 0)),
            form.ImageIconTop.Icon());
  EXPECT_NE(SendMessageA(form.Handle(), WM_GETICON, ICON_SMALL, 0), 0);
  HDC dc = GetDC(form.Handle());
  EXPECT_EQ(GetPixel(dc, 473 + 16, 7 + 16), RGB(200, 30, 30)) << "the icon is painted";
  EXPECT_EQ(GetPixel(dc, 7 + 16, 265 + 16), RGB(200, 30, 30));
  ReleaseDC(form.Handle(), dc);

  Close();
  for (const std::string& path : written) EXPECT_FALSE(Exists(path)) << path << " is deleted at the end";
}

// The copies go into the run's own folder: a file of the same name in the temporary folder is
// neither in the way nor touched.
TEST_F(HeaderFieldsTest, NameTakenInTheTemporaryFolderIsNotInTheWay) {
  TestHeader header;
  header.Fields = SampleFields();
  header.Fields.IconFile = "vantrell-taken.ico";
  char temp[MAX_PATH + 1];
  GetTempPathA(sizeof temp, temp);
  std::string taken = std::string(temp) + "vantrell-taken.ico";
  std::ofstream(taken) << "someone else's";
  ASSERT_EQ(Open(header), "");
  EXPECT_EQ(Form().HeaderFiles[kIconFile].TempName, Form().TempFolder + "vantrell-taken.ico");
  EXPECT_EQ(Form().HeaderFiles[kIconFile].TempPath, Form().HeaderFiles[kIconFile].TempName);
  EXPECT_EQ(ReadWhole(taken), "someone else's");
  EXPECT_NE(Form().ImageIconTop.Icon(), nullptr);
  Close();
  EXPECT_TRUE(Exists(taken)) << "the other file stays";
  DeleteFileA(taken.c_str());
}

TEST_F(HeaderFieldsTest, NoReadmeDisablesItsButton) {
  TestHeader header;
  header.Fields = SampleFields();
  ASSERT_EQ(Open(header), "");
  EXPECT_FALSE(Form().BtnReadme.Enabled());
  EXPECT_EQ(Form().HeaderFiles[kReadmeFile].TempName, "");
  EXPECT_EQ(Form().HeaderFiles[kReadmeFile].TempPath, "");
  EXPECT_EQ(Form().ImageIconTop.Icon(), nullptr);
  EXPECT_TRUE(Form().CanInstall);
  EXPECT_TRUE(Form().BtnInstall.Enabled());
}

TEST_F(HeaderFieldsTest, SetupValueHoldsTheEnginePath) {
  DeleteMireldaKey();
  TestHeader header;
  header.Fields = SampleFields();
  ASSERT_EQ(Open(header), "");
  EXPECT_TRUE(Form().CanInstall);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mirelda\\Harlune", 0, KEY_READ, &key), ERROR_SUCCESS);
  char value[MAX_PATH + 1] = {};
  DWORD type = 0, size = sizeof value;
  EXPECT_EQ(RegQueryValueExA(key, "Setup", nullptr, &type, reinterpret_cast<BYTE*>(value), &size), ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(std::string(value), OwnPath());
  EXPECT_EQ(size, OwnPath().size() + 1) << "the data length counts the terminating zero";
}

TEST_F(HeaderFieldsTest, RefusedSetupValueShowsTheNoticeAndDisablesTheButtons) {
  SetupValueRefused refused;
  ASSERT_TRUE(refused.Created());
  TestHeader header;
  header.Fields = SampleFields();
  header.Fields.ReadmeFile = "readme.txt";
  ASSERT_EQ(Open(header), "");
  TFormSetup& form = Form();
  EXPECT_FALSE(form.CanInstall);
  EXPECT_FALSE(form.BtnInstall.Enabled());
  EXPECT_FALSE(form.BtnComponents.Enabled());
  EXPECT_FALSE(form.BtnAdvanced.Enabled());
  EXPECT_TRUE(form.BtnReadme.Enabled());
  EXPECT_TRUE(form.BtnExit.Enabled());
  EXPECT_FALSE(IsWindowEnabled(form.BtnInstall.Handle()));
  ASSERT_EQ(form.HeaderLabels.size(), 8u);
  const TLabel& info = *form.HeaderLabels[5];
  const TLabel& notice = *form.HeaderLabels[6];
  const TLabel& advice = *form.HeaderLabels[7];
  EXPECT_EQ(notice.Caption(), "You may not install software on this computer.");
  EXPECT_EQ(notice.Left(), 7);
  EXPECT_EQ(notice.Top(), Bottom(info) + 14);
  EXPECT_EQ(advice.Caption(), "Ask your administrator.");
  EXPECT_EQ(advice.Left(), 7);
  EXPECT_EQ(advice.Top(), Bottom(notice));
  EXPECT_EQ(form.Folders.Special.size(), 3u) << "the folder fields are still read";
}

TEST_F(HeaderFieldsTest, FolderFieldsMakeTheFirstSpecialFolders) {
  struct Case {
    const char* name;
    std::string app, common, menu;
    std::vector<std::string> keys;
  };
  const Case cases[] = {
      {"all three", "%PROGRAMFILES%\\Demo", "%COMMONFILES%\\Mirelda", "%PROGRAMSMENU%\\Demo",
       {"%APPFOLDER%", "%APPCOMMONFOLDER%", "%APPMENU%"}},
      {"only the menu", "", "", "%PROGRAMSMENU%\\Demo", {"%APPMENU%"}},
      {"none", "", "", "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestHeader header;
    header.Fields = SampleFields();
    header.Fields.AppFolder = c.app;
    header.Fields.AppCommonFolder = c.common;
    header.Fields.AppMenuFolder = c.menu;
    ASSERT_EQ(Open(header), "");
    TFormSetup& form = Form();
    ASSERT_EQ(form.Folders.Special.size(), c.keys.size());
    for (size_t i = 0; i < c.keys.size(); ++i) EXPECT_EQ(form.Folders.Special.Key(i), c.keys[i]);
    if (c.keys.size() == 3) {
      EXPECT_EQ(form.Folders.Special[0].Caption, "&Application folder");
      EXPECT_EQ(form.Folders.Special[0].Path, c.app) << "stored as read";
      EXPECT_FALSE(form.Folders.Special[0].Shared);
      EXPECT_EQ(form.Folders.Special[1].Caption, "&Common folder");
      EXPECT_TRUE(form.Folders.Special[1].Shared);
      EXPECT_EQ(form.Folders.Special[2].Caption, "&Program menu");
      EXPECT_FALSE(form.Folders.Special[2].Shared);
    }
    // Without the background the trailer byte follows the form feed of field 14.
    EXPECT_EQ(form.HeaderPos(), form.HeaderScript.size() - 1);
    Close();
  }
}

TEST_F(HeaderFieldsTest, BackgroundFieldsWithTheBackground) {
  TestHeader header;
  header.Fields = SampleFields();
  header.Background = true;
  header.Fields.BackgroundFile = "back.bmp";
  header.Fields.TopText = "Vantrell Demo";
  header.Fields.BottomText = "(c) Mirelda";
  header.Picture = "BM picture";
  ASSERT_EQ(Open(header), "");
  TFormSetup& form = Form();
  EXPECT_EQ(form.HeaderFiles[kBackgroundFile].TempName, form.TempFolder + "back.bmp");
  EXPECT_EQ(ReadWhole(form.HeaderFiles[kBackgroundFile].TempPath), "BM picture");
  EXPECT_EQ(form.Header.TopText, "Vantrell Demo");
  EXPECT_EQ(form.Header.BottomText, "(c) Mirelda");
  EXPECT_EQ(form.HeaderPos(), form.HeaderScript.size() - 1) << "17 fields and the trailer byte";
  std::string picture = form.HeaderFiles[kBackgroundFile].TempPath;
  Close();
  EXPECT_FALSE(Exists(picture));
}

// Every error of the show handler leaves the installation impossible in this run, also one
// that comes after the Setup value was written.
TEST_F(HeaderFieldsTest, ShowHandlerErrorsKeepTheInstallationFromStarting) {
  std::string script = EncodeHeaderScript(SampleFields(), false);
  struct Case {
    const char* name;
    std::string raw_script;
    bool background;
    std::string icon, picture;
    const char* message;
    bool labels_built;
  };
  const Case cases[] = {
      {"last field without its form feed", script.substr(0, script.size() - 2), false, "", "",
       "field 14 has no end", false},
      {"text without any form feed", "Mirelda", false, "", "", "field 1 has no end", false},
      {"release date not a number",
       "Mirelda\f\fDemo\f\f1.0\fsoon\f\f\f\f\f\f\f\f\f", false, "", "", "'soon' is not a valid integer", false},
      {"icon name with a folder", "", false, "..\\demo.ico", "", "An error occurred while trying to extract",
       true},
      {"background picture after the Setup value", "", true, "", "sub\\back.bmp",
       "An error occurred while trying to extract", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteMireldaKey();
    TestHeader header;
    header.Fields = SampleFields();
    header.RawScript = c.raw_script;
    header.Background = c.background;
    header.Fields.IconFile = c.icon;
    header.Fields.BackgroundFile = c.picture;
    std::string error = Open(header);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    TFormSetup& form = Form();
    EXPECT_FALSE(form.CanInstall);
    EXPECT_FALSE(form.BtnInstall.Enabled());
    EXPECT_FALSE(form.BtnComponents.Enabled());
    EXPECT_FALSE(form.BtnAdvanced.Enabled());
    EXPECT_EQ(!form.HeaderLabels.empty(), c.labels_built);
    if (!c.labels_built) {
      HKEY key = nullptr;
      EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Mirelda\\Harlune", 0, KEY_READ, &key), ERROR_SUCCESS)
          << "nothing is written for a header that cannot be read";
      if (key) RegCloseKey(key);
    }
    Close();
  }
}

}  // namespace
}  // namespace vantrell
