#include "ui/check_box.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "ui/ui_test_support.h"

namespace vantrell {
namespace {

using ui_test::FormTest;

class CheckBoxTest : public FormTest {
 protected:
  CheckBoxTest() : check(form, 60) {
    check.SetBounds(161, 273, 120, 17);
    check.SetCaption("Show files");
    check.OnClick = [this] { states.push_back(check.Checked()); };
    ShowForm();
  }

  bool WindowChecked() const {
    return SendMessageA(check.Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
  }

  TCheckBox check;
  std::vector<bool> states;
};

TEST_F(CheckBoxTest, SetByCodeRaisesOnClickOnlyOnChange) {
  EXPECT_FALSE(check.Checked());
  check.SetChecked(false);
  EXPECT_TRUE(states.empty()) << "no change";
  check.SetChecked(true);
  EXPECT_TRUE(WindowChecked());
  check.SetChecked(true);
  check.SetChecked(false);
  EXPECT_FALSE(WindowChecked());
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(CheckBoxTest, ClickedFromOutsideToggles) {
  HWND window = GetDlgItem(form.Handle(), 60);
  ASSERT_EQ(window, check.Handle());
  SendMessageA(window, BM_CLICK, 0, 0);
  EXPECT_TRUE(check.Checked());
  EXPECT_TRUE(WindowChecked());
  SendMessageA(window, BM_CLICK, 0, 0);
  EXPECT_FALSE(check.Checked());
  EXPECT_EQ(states, (std::vector<bool>{true, false}));
}

TEST_F(CheckBoxTest, DisabledBoxKeepsItsState) {
  check.SetEnabled(false);
  SendMessageA(check.Handle(), BM_CLICK, 0, 0);
  EXPECT_FALSE(check.Checked());
  EXPECT_FALSE(WindowChecked());
  EXPECT_TRUE(states.empty());
}

TEST_F(CheckBoxTest, SpaceTogglesTheFocusedBox) {
  check.SetFocus();
  ASSERT_TRUE(check.Focused());
  PressKey(VK_SPACE);
  EXPECT_TRUE(PumpUntil([&] { return check.Checked(); }));
  EXPECT_EQ(states, (std::vector<bool>{true}));
}

TEST_F(CheckBoxTest, StyleIsAnAutomaticCheckBox) {
  EXPECT_EQ(GetWindowLongA(check.Handle(), GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
}

}  // namespace
}  // namespace vantrell
