// The main window on a real package, in-process: creation, captions, the volume prompt.
#include "engine/setup/form_setup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "core/package/package_writer.h"
#include "core/util/exceptions.h"

namespace vantrell {
namespace {

std::string TempPath() {
  char buffer[MAX_PATH + 1];
  GetTempPathA(sizeof buffer, buffer);
  return buffer;
}

std::string Messages75() {
  std::string text;
  for (int i = 0; i < 75; ++i) {
    if (i == 28) text += "Back";
    else if (i == 29) text += "Next";
    else if (i == 30) text += "Cancel";
    else if (i == 38) text += "Details";
    else if (i == 50) text += "Insert disk %d, please.";
    else text += "m" + std::to_string(i);
    text += "\n";
  }
  return text;
}

class FormSetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = TempPath() + "vantrell-form-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder_.c_str(), nullptr);
  }
  void TearDown() override {
    for (const std::string& file : written_) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder_.c_str());
  }
  // A package of three 4000-byte volumes.
  std::string WritePackage() {
    HeaderBlocksImage image;
    image.messages_text = Messages75();
    std::string path = folder_ + "setup.pkg";
    VolumeWriter writer(path, 4000);
    writer.Write(EncodePackageHead(4000) + EncodeHeaderBlocks(image));
    writer.PadTo(11000);
    for (const std::string& name : writer.Finish()) written_.push_back(name);
    return path;
  }
  std::string folder_;
  std::vector<std::string> written_;
  TApplication application_;
};

TEST_F(FormSetupTest, CreationReadsTheHeaderAndSetsTheNavigationCaptions) {
  TFormSetup form(application_, WritePackage());
  form.RemovesOwnFileAtEnd = false;
  form.FormCreate();
  EXPECT_EQ(form.TempFolder, TempPath());
  EXPECT_EQ(form.TempFolder.back(), '\\');
  EXPECT_EQ(form.Messages.size(), 75);
  EXPECT_EQ(form.BtnBack.Caption(), "Back");
  EXPECT_EQ(form.BtnProceed.Caption(), "Next");
  EXPECT_EQ(form.BtnAbort.Caption(), "Cancel");
  EXPECT_EQ(form.CheckComponentsDetail.Caption(), "Details");
  EXPECT_EQ(form.PackageFile().CurrentVolume(), 1);
  EXPECT_EQ(form.PackageFile().VolumeSize(), 4000);
  form.FormDestroy();
}

TEST_F(FormSetupTest, TemporaryFolderFollowsTheSystemAndGetsOneBackslash) {
  char saved[MAX_PATH] = {};
  DWORD had = GetEnvironmentVariableA("TMP", saved, sizeof saved);
  // GetTempPathA takes TMP first; a folder that exists without a trailing backslash.
  std::string wanted = folder_.substr(0, folder_.size() - 1);
  SetEnvironmentVariableA("TMP", wanted.c_str());
  TFormSetup form(application_, WritePackage());
  form.RemovesOwnFileAtEnd = false;
  form.FormCreate();
  SetEnvironmentVariableA("TMP", had ? saved : nullptr);
  EXPECT_EQ(form.TempFolder, folder_);
  form.FormDestroy();
}

// Answers the next message box of this process with `button` and records its text and caption.
class BoxAnswerer {
 public:
  explicit BoxAnswerer(int button) : button_(button), thread_([this] { Run(); }) {}
  ~BoxAnswerer() {
    stop_ = true;
    thread_.join();
  }
  std::string text, caption;
  std::atomic<int> answered{0};

 private:
  void Run() {
    while (!stop_) {
      HWND box = FindBox();
      if (box) {
        char buffer[512] = {};
        GetWindowTextA(GetDlgItem(box, 0xFFFF), buffer, sizeof buffer);
        text = buffer;
        GetWindowTextA(box, buffer, sizeof buffer);
        caption = buffer;
        PostMessageA(box, WM_COMMAND, button_, 0);
        ++answered;
        while (IsWindow(box) && !stop_) Sleep(10);
      }
      Sleep(20);
    }
  }
  static BOOL CALLBACK TakeBox(HWND window, LPARAM param) {
    char name[16] = {};
    GetClassNameA(window, name, sizeof name);
    if (lstrcmpA(name, "#32770") != 0 || !IsWindowVisible(window)) return TRUE;
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  static HWND FindBox() {
    HWND found = nullptr;
    EnumThreadWindows(main_thread, TakeBox, reinterpret_cast<LPARAM>(&found));
    return found;
  }
  int button_;
  std::atomic<bool> stop_{false};
  std::thread thread_;

 public:
  static inline DWORD main_thread = 0;
};

TEST_F(FormSetupTest, MissingVolumePromptShowsMessage50AndCancelFailsTheSeek) {
  std::string path = WritePackage();
  DeleteFileA((folder_ + "setup.003").c_str());
  TFormSetup form(application_, path);
  form.RemovesOwnFileAtEnd = false;
  form.FormCreate();
  form.SetCaption("My Product Setup");
  BoxAnswerer::main_thread = GetCurrentThreadId();
  {
    BoxAnswerer answerer(IDCANCEL);
    EXPECT_THROW(form.PackageFile().SeekPackage(8500), EInOutError);
    EXPECT_EQ(answerer.answered, 1);
    EXPECT_EQ(answerer.text, "Insert disk 3, please.");
    EXPECT_EQ(answerer.caption, "My Product Setup");
  }
  // Volume 2 exists: no prompt.
  form.PackageFile().SeekPackage(4500);
  EXPECT_EQ(form.PackageFile().CurrentVolume(), 2);
  form.FormDestroy();
}

}  // namespace
}  // namespace vantrell
