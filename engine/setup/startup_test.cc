// The main window on a real package, in-process: creation, captions, the volume prompt.
#include "engine/wizard/form_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/package/package_writer.h"
#include "core/util/exceptions.h"
#include "engine/files/win32_test_support.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using testing::Win32ScratchFolder;
using wizard_test::BoxAnswerer;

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
  // A package of three 4000-byte volumes.
  std::string WritePackage() {
    HeaderBlocksImage image;
    image.messages_text = Messages75();
    std::string path = folder_ + "setup.pkg";
    VolumeWriter writer(path, 4000);
    writer.Write(EncodePackageHead(4000) + EncodeHeaderBlocks(image));
    writer.PadTo(11000);
    writer.Finish();
    return path;
  }
  Win32ScratchFolder scratch_;
  const std::string folder_ = scratch_.Path();
  TApplication application_;
};

TEST_F(FormSetupTest, CreationReadsTheHeaderAndSetsTheNavigationCaptions) {
  TFormSetup form(application_, WritePackage());
  form.Seams.RemovesOwnFileAtEnd = false;
  form.FormCreate();
  // A private folder of this run inside the system's temporary folder.
  EXPECT_EQ(form.TempFolder.rfind(TempPath(), 0), 0u) << form.TempFolder;
  EXPECT_GT(form.TempFolder.size(), TempPath().size());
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
  TFormSetup form(application_, WritePackage());
  form.Seams.RemovesOwnFileAtEnd = false;
  {
    // A folder that exists, without a trailing backslash.
    const testing::TemporaryFolderVariables tmp(folder_.substr(0, folder_.size() - 1));
    form.FormCreate();
  }
  EXPECT_EQ(form.TempFolder.rfind(folder_, 0), 0u) << form.TempFolder;
  EXPECT_EQ(form.TempFolder.find('\\', folder_.size()), form.TempFolder.size() - 1) << "one backslash";
  form.FormDestroy();
  EXPECT_EQ(GetFileAttributesA(form.TempFolder.c_str()), INVALID_FILE_ATTRIBUTES) << "removed at the end";
}

TEST_F(FormSetupTest, MissingVolumePromptShowsMessage50AndCancelFailsTheSeek) {
  std::string path = WritePackage();
  DeleteFileA((folder_ + "setup.003").c_str());
  TFormSetup form(application_, path);
  form.Seams.RemovesOwnFileAtEnd = false;
  form.FormCreate();
  form.SetCaption("My Product Setup");
  {
    BoxAnswerer answerer(IDCANCEL);
    EXPECT_THROW(form.PackageFile().SeekPackage(8500), EInOutError);
    const std::vector<BoxAnswerer::Box> boxes = answerer.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Insert disk 3, please.");
    EXPECT_EQ(boxes[0].caption, "My Product Setup");
  }
  // Volume 2 exists: no prompt.
  form.PackageFile().SeekPackage(4500);
  EXPECT_EQ(form.PackageFile().CurrentVolume(), 2);
  form.FormDestroy();
}

}  // namespace
}  // namespace vantrell
