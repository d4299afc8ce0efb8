// The earlier installation as the preparation finds it: the engine's registry value named after
// the product, the log it points at, and what the main page and the records take over.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "core/install/install_log.h"
#include "core/script/file_types.h"
#include "core/util/exceptions.h"
#include "engine/install/log_digest.h"
#include "engine/registry/owned_key.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using testing::HeldOpen;
using testing::Win32WriteFile;

// The wizard's messages with a real text for the first notice line.
std::string NoticeMessages() {
  std::string text = wizard_test::WizardMessages();
  const size_t at = text.find("\r\nm51\r\n") + 2;
  return text.replace(at, 3, "An earlier installation of %s was found.");
}

class PreviousLogTest : public wizard_test::MainWindowTest {
 protected:
  PreviousLogTest() { ForgetLog(); }
  ~PreviousLogTest() override {
    Close();
    ForgetLog();
  }

  void ForgetLog() {
    if (const OwnedKey key = OpenRegistryKey(HKEY_LOCAL_MACHINE, kMakerKey, KEY_SET_VALUE)) {
      RegDeleteValueA(key.get(), kProduct);
    }
    ForgetLogDigest(kProduct, scratch_.Path("Pentaro.log"));
  }

  // The main window on the sample package (released on day 36526), shown; the engine's key
  // exists from then on.
  TFormSetup& OpenSample() {
    wizard_test::TestHeader header;
    header.Fields = wizard_test::SampleFields();
    header.Messages = NoticeMessages();
    EXPECT_EQ(Open(header), "");
    return Form();
  }

  // Sets the registry value named after the product to `bytes` (a string value).
  static void PointAt(const std::string& bytes) {
    const OwnedKey key = CreateRegistryKey(HKEY_LOCAL_MACHINE, kMakerKey, KEY_SET_VALUE, 0);
    ASSERT_TRUE(key);
    RegSetValueExA(key.get(), kProduct, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.c_str()),
                   static_cast<DWORD>(bytes.size() + 1));
  }

  // A log of an installation released on `date` that put the application folder elsewhere,
  // left Extras out, installed one file that still exists and one that is gone, and registered
  // a type the package no longer has. Its digest is recorded as the installation records it:
  // `recorded_lines` lines of it (all by default, none with 0).
  std::string WriteLog(int32_t date, size_t recorded_lines = SIZE_MAX) {
    LogHeader header;
    header.ProductTitle = "Mirelda Vantrell Demo 0.9";
    header.ReleaseDate = date;
    StringLogSink log;
    WriteLogHeader(log, header);
    SpecialFolders folders;
    folders.Add("%APPFOLDER%", {"&Application folder", "C:\\Old Place\\", true});
    WriteLogFolders(log, folders);
    std::vector<TComponentData> components(2);
    components[0].Name = "Program";
    components[1].Name = "extras";
    WriteLogComponents(log, components);
    for (const std::string& line :
         {kept_, scratch_.Path("gone.txt"), scratch_.Path("folder"), std::string(kLogEndOfSection),
          std::string("HKEY_CURRENT_USER\\Software\\Demo\tPath"), std::string(kLogEndOfSection),
          std::string(".old"), std::string(""), std::string("Old"), std::string(""), std::string(""),
          std::string("%"), std::string(kLogEndOfSection)})
      log.WriteLine(line);
    EXPECT_TRUE(Win32WriteFile(kept_, "still here"));
    CreateDirectoryA(scratch_.Path("folder").c_str(), nullptr);
    const std::string path = scratch_.Path("Pentaro.log");
    EXPECT_TRUE(Win32WriteFile(path, log.Text()));
    if (recorded_lines > 0) {
      RunningDigest digest;
      const std::string& text = log.Text();
      size_t end = 0;
      for (size_t n = 0; n < recorded_lines && end < text.size(); ++n) end = text.find("\r\n", end) + 2;
      digest.Add(text.substr(0, end));
      EXPECT_TRUE(LogDigestRecord(kProduct, path).Record(digest, false));
    }
    return path;
  }

  static bool HasType(const TFormSetup& form, const std::string& extension) {
    for (const TFileType& type : form.Script.FileTypes)
      if (type.Extension == extension) return true;
    return false;
  }

  static std::vector<std::string> Captions(const TFormSetup& form) {
    std::vector<std::string> captions;
    for (const auto& label : form.PreviousInstallLabels) captions.push_back(label->Caption());
    return captions;
  }

  static constexpr const char* kProduct = "Vantrell Demo";
  const std::string kept_ = scratch_.Path("kept.txt");
};

TEST_F(PreviousLogTest, SameReleaseTakesOverTheInstallationAndOffersTheComponents) {
  TFormSetup& form = OpenSample();
  const std::string install_hint = form.BtnInstall.Hint();
  const std::string log = WriteLog(36526);
  PointAt(log);
  form.Prepare();
  Settle();

  EXPECT_EQ(form.Previous.LogPath, log);
  EXPECT_EQ(Captions(form), (std::vector<std::string>{
                                "An earlier installation of Mirelda Vantrell Demo 0.9 was found.", "m54", "m55", "m56"}));
  int top = form.LabelIdentity.Top() - 7;
  EXPECT_EQ(top, 63);
  for (const auto& label : form.PreviousInstallLabels) {
    EXPECT_EQ(label->Left(), 7) << label->Caption();
    EXPECT_EQ(label->Top(), top) << label->Caption();
    EXPECT_GT(label->Height(), 0);
    EXPECT_TRUE(label->Transparent());
    EXPECT_TRUE(label->Visible());
    top += label->Height();
  }
  EXPECT_FALSE(form.BtnInstall.Default());
  EXPECT_TRUE(form.BtnComponents.Default());
  EXPECT_TRUE(form.BtnComponents.Focused());
  EXPECT_EQ(form.BtnInstall.Hint(), install_hint);
  EXPECT_EQ(form.BtnComponents.Hint(), "Choose the parts to install m56");

  ASSERT_NE(form.Folders.Special.Find("%APPFOLDER%"), nullptr);
  EXPECT_EQ(form.Folders.Special.Find("%APPFOLDER%")->Path, "C:\\Old Place");
  EXPECT_TRUE(form.Folders.Special.Find("%APPFOLDER%")->Shared);
  EXPECT_TRUE(form.Script.Components[0].Selected) << "a fixed component keeps its selection";
  EXPECT_FALSE(form.Script.Components[1].Selected) << "the optional one is as it was left";
  ASSERT_TRUE(form.Previous.OldFiles.has_value());
  // Every listed path: whether each still exists is asked by the installation, of the files it
  // does not have itself.
  EXPECT_EQ(form.Previous.OldFiles->size(), 3u);
  ASSERT_TRUE(form.Previous.RegistryLog.has_value());
  EXPECT_EQ(form.Previous.RegistryLog->size(), 1u);
  EXPECT_TRUE(HasType(form, ".old")) << "its block is carried";
  ASSERT_EQ(form.Previous.TrustedFolders.size(), 1u) << "the folders its removal may trust";
  EXPECT_EQ(form.Previous.TrustedFolders[0].PathLine, "*C:\\Old Place\\");

  // The notice belongs to the main page.
  form.HideMainPage();
  EXPECT_FALSE(form.PreviousInstallLabels[0]->Visible());
  form.ShowMainPage();
  EXPECT_TRUE(form.PreviousInstallLabels[0]->Visible());
}

// A log without a record, one changed after it, or one whose record ends early: the folders and
// components still prefill the pages, but nothing beyond the record is acted on.
TEST_F(PreviousLogTest, OnlyTheRecordedPartOfALogIsActedOn) {
  struct Case {
    const char* what;
    size_t recorded_lines;
    bool change;
    bool files, lines;
  } cases[] = {
      {"not recorded", 0, false, false, false},
      {"changed after the record", SIZE_MAX, true, false, false},
      {"recorded up to the end of its installed files", 33, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TFormSetup& form = OpenSample();
    const std::string log = WriteLog(36526, c.recorded_lines);
    if (c.change) {
      std::string text = testing::Win32ReadFile(log);
      text.replace(text.find("gone.txt"), 8, "gone.txx");
      ASSERT_TRUE(Win32WriteFile(log, text));
    }
    PointAt(log);
    form.Prepare();
    Settle();
    EXPECT_EQ(form.Previous.LogPath, log) << "the new log goes to the same place";
    EXPECT_EQ(form.Folders.Special.Find("%APPFOLDER%")->Path, "C:\\Old Place");
    EXPECT_FALSE(form.Script.Components[1].Selected);
    EXPECT_EQ(form.Previous.OldFiles.has_value(), c.files);
    EXPECT_EQ(form.Previous.RegistryLog.has_value() && !form.Previous.RegistryLog->empty(), c.lines);
    EXPECT_FALSE(HasType(form, ".old"));
    EXPECT_EQ(form.Previous.TrustedFolders.empty(), !c.files);
    Close();
    ForgetLog();
  }
}

TEST_F(PreviousLogTest, NewerAndOlderReleases) {
  struct Case {
    const char* name;
    int32_t previous_date;
    std::vector<std::string> notice;
    TButton TFormSetup::*default_button;
    const char* install_hint_added;
    const char* components_hint_added;
  } cases[] = {
      {"this package is newer", 36000, {"m52", "m53"}, &TFormSetup::BtnInstall, " m53", " m56"},
      {"this package is older", 37000, {"m57", "m58"}, &TFormSetup::BtnExit, "", ""},
  };
  for (const Case& c : cases) {
    TFormSetup& form = OpenSample();
    const std::string install_hint = form.BtnInstall.Hint();
    const std::string components_hint = form.BtnComponents.Hint();
    PointAt(WriteLog(c.previous_date));
    form.Prepare();
    Settle();

    std::vector<std::string> expected = {"An earlier installation of Mirelda Vantrell Demo 0.9 was found."};
    expected.insert(expected.end(), c.notice.begin(), c.notice.end());
    EXPECT_EQ(Captions(form), expected) << c.name;
    TButton& default_button = form.*c.default_button;
    for (TButton* button : {&form.BtnInstall, &form.BtnComponents, &form.BtnExit})
      EXPECT_EQ(button->Default(), button == &default_button) << c.name << ": " << button->Caption();
    if (&default_button != &form.BtnInstall) {
      EXPECT_TRUE(default_button.Focused()) << c.name;
    }
    EXPECT_EQ(form.BtnInstall.Hint(), install_hint + c.install_hint_added) << c.name;
    EXPECT_EQ(form.BtnComponents.Hint(), components_hint + c.components_hint_added) << c.name;
    Close();
  }
}

TEST_F(PreviousLogTest, NoUsableLogChangesNothing) {
  struct Case {
    const char* name;
    std::string value;  // empty: no value at all
  } cases[] = {
      {"no value", ""},
      {"a folder", scratch_.Path("folder")},
      {"a missing file", scratch_.Path("missing.log")},
      {"longer than the buffer", scratch_.Path(std::string(300, 'n') + ".log")},
  };
  CreateDirectoryA(scratch_.Path("folder").c_str(), nullptr);
  for (const Case& c : cases) {
    TFormSetup& form = OpenSample();
    if (c.value.empty()) {
      ForgetLog();
    } else {
      PointAt(c.value);
    }
    form.Prepare();

    EXPECT_EQ(form.Previous.LogPath, "") << c.name;
    EXPECT_TRUE(form.PreviousInstallLabels.empty()) << c.name;
    EXPECT_FALSE(form.Previous.OldFiles.has_value()) << c.name;
    EXPECT_FALSE(form.Previous.RegistryLog.has_value()) << c.name;
    EXPECT_TRUE(form.BtnInstall.Default()) << c.name;
    EXPECT_FALSE(form.Folders.Special[0].Shared) << c.name;
    Close();
  }
}

TEST_F(PreviousLogTest, LogThatCannotBeOpenedEndsThePreparation) {
  TFormSetup& form = OpenSample();
  const std::string log = WriteLog(36526);
  PointAt(log);
  HeldOpen holder(log);
  ASSERT_TRUE(holder.is_open());
  try {
    form.ReadPreviousLog();
    ADD_FAILURE() << "read";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find(log), std::string::npos) << e.what();
  }
  EXPECT_TRUE(form.PreviousInstallLabels.empty());
  EXPECT_FALSE(form.Previous.OldFiles.has_value());
}

}  // namespace
}  // namespace vantrell
