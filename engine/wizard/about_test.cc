// The About entry of the system menu: present at the end after a separator, its box, and the
// other commands of the menu working as before.
#include <gtest/gtest.h>
#include <windows.h>

#include "engine/wizard/form_setup.h"
#include "engine/wizard/wizard_test_support.h"

namespace vantrell {
namespace {

using wizard_test::BoxAnswerer;
using wizard_test::SampleWindowTest;

using AboutTest = SampleWindowTest;

TEST_F(AboutTest, EntryAtTheEndOfTheSystemMenuAfterASeparator) {
  HMENU menu = GetSystemMenu(Form().Handle(), FALSE);
  int count = GetMenuItemCount(menu);
  // Positions count from 0: with 12 entries the last is at 11 and the separator at 10, so both
  // lookups below need at least two.
  ASSERT_GE(count, 2);
  char text[64] = {};
  GetMenuStringA(menu, count - 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "About Vantrell");
  // The same command number that the next test sends with WM_SYSCOMMAND.
  EXPECT_EQ(GetMenuItemID(menu, count - 1), 1u);
  EXPECT_TRUE(GetMenuState(menu, count - 2, MF_BYPOSITION) & MF_SEPARATOR);
  // The system's own commands stay in the menu.
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
  // GetMenuState returns 0xFFFFFFFF when the menu has no such command.
  EXPECT_NE(GetMenuState(menu, SC_MINIMIZE, MF_BYCOMMAND), 0xFFFFFFFFu);
}

TEST_F(AboutTest, ChoosingItShowsTheBoxWithTheWindowCaption) {
  // Must exist before the message is sent: SendMessageA returns only once the modal box is closed,
  // so nothing after it could answer the box.
  BoxAnswerer answerer(IDOK);
  SendMessageA(Form().Handle(), WM_SYSCOMMAND, 1, 0);
  std::vector<BoxAnswerer::Box> boxes = answerer.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Mirelda Vantrell Demo 1.0 Setup");
  EXPECT_EQ(boxes[0].text.rfind("This installation program was made with the Vantrell package builder.", 0), 0u)
      << boxes[0].text;
  // ShowAbout passes MB_OK without an icon flag.
  EXPECT_FALSE(boxes[0].has_icon);
  EXPECT_TRUE(IsWindowVisible(Form().Handle())) << "the window stays";
}

TEST_F(AboutTest, OtherSystemCommandsWorkAsBefore) {
  HWND window = Form().Handle();
  SendMessageA(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(window));
  SendMessageA(window, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsIconic(window));
  RECT client;
  GetClientRect(window, &client);
  // Client coordinates start at 0, so the right edge is the width.
  EXPECT_EQ(client.right, 511) << "restored at its size";
  SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  // Handles messages that may still be queued after the close, before the window is looked at.
  application_.ProcessMessages();
  EXPECT_FALSE(IsWindowVisible(window)) << "Close closes the window";
}

}  // namespace
}  // namespace vantrell
