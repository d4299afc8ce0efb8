// Setup.exe on the demo package built in every language vpack ships: the main page's captions come
// from the language's table, and every caption and one-line text fits its control in the window's
// own font (or is no wider than the English one).
#include <gtest/gtest.h>

#include <string>

#include "core/package/messages.h"
#include "core/util/format.h"
#include "engine/e2e/demo_support.h"
#include "engine/e2e/setup_driver.h"
#include "engine/wizard/control_ids.h"
#include "tools/vpack/builder.h"
#include "tools/vpack/manifest.h"
#include "tools/vpack/message_table.h"

namespace vantrell::e2e {
namespace {

std::string ReadText(const std::string& path) {
  std::string text;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return text;
  char buffer[4096];
  DWORD got = 0;
  while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
  CloseHandle(file);
  return text;
}

// The demo's manifest with `language = "<code>"` and its output in `folder`.
std::string BuildDemoIn(const TempFolder& folder, const std::string& code) {
  std::string toml = ReadText(SourcePath("examples/demo/demo.toml"));
  toml.replace(toml.find("[package]\n"), 10, "[package]\nlanguage = \"" + code + "\"\n");
  vpack::Manifest manifest =
      vpack::ParseManifest(toml, SourcePath("examples/demo/demo.toml"), SourcePath("examples/demo"));
  vpack::BuildOptions options;
  options.Output = folder.File("demo-" + code + ".pkg");
  options.Threads = 1;
  vpack::BuildPackage(manifest, options);
  return options.Output;
}

// Width in pixels of `text` drawn as a caption (accelerator marks hidden) in the window's font,
// made here as the window makes it: a font handle of the other process means nothing in this one.
int TextWidth(const std::string& text) {
  static const HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                        OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                        DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT rect{0, 0, 0, 0};
  DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_CALCRECT | DT_SINGLELINE);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return rect.right - rect.left;
}

struct Room {
  int index;
  int width;  // of the control, less its margins
  std::vector<std::string> arguments;
  // The control's size is fixed by the layout: the text must fit it in every language, English
  // too. Otherwise no wider than the English text is allowed as well.
  bool fixed = false;
};

// The room of a check box's text: its width less the box and the gap before the text.
constexpr int kCheckBoxText = 120 - 20;
// A folder caption ends 7 pixels left of the path edit, which starts at a third of the width.
constexpr int kFolderCaption = 511 / 3 - 7;

TEST(LanguagesTest, EachTableShowsItsCaptionsAndFits) {
  MessageTable english;
  english.Fill(vpack::DefaultMessages());
  const std::vector<Room> rooms = {
      {4, 190, {}},  {6, 190, {}},  {8, 190, {}},  {10, 190, {}}, {12, 190, {}},  // main page buttons
      {17, 112, {}}, {18, 112, {}}, {46, 112, {}}, {48, 112, {}}, {49, 112, {}},  // 120 px buttons
      {28, 98, {}},  {29, 98, {}},  {30, 98, {}},                                  // 106 px buttons
      {38, kCheckBoxText, {}, true},                                               // check box
      {31, kFolderCaption, {}, true}, {32, kFolderCaption, {}, true},
      {33, kFolderCaption, {}, true},                                              // folder captions
      {16, 498, {}}, {37, 498, {"999.99 MB", "100"}}, {45, 498, {"Vantrell Demo 1.2"}},
      {47, 498, {}}, {68, 498, {}},  {69, 498, {"Vantrell Demo 1.2"}},             // one-line labels
  };
  for (const vpack::ShippedLanguage& language : vpack::ShippedLanguages()) {
    SCOPED_TRACE(language.Code);
    TempFolder folder;
    std::string package = BuildDemoIn(folder, language.Code);
    MessageTable table;
    table.Fill(vpack::ShippedMessages(language));

    SetupProcess setup(folder, "\"" + package + "\"");
    HWND window = setup.WaitForWindow(control_id::kMainWindowClass);
    ASSERT_NE(window, nullptr) << "no main window";
    EXPECT_EQ(WindowText(window), Format(table.Get(0), {"Mirelda Vantrell Demo 1.2"}));
    const std::pair<int, int> buttons[] = {{control_id::kBtnInstall, 4},    {control_id::kBtnReadme, 6},
                                           {control_id::kBtnComponents, 8}, {control_id::kBtnAdvanced, 10},
                                           {control_id::kBtnExit, 12},      {control_id::kBtnBack, 28},
                                           {control_id::kBtnProceed, 29},   {control_id::kBtnAbort, 30}};
    for (auto [id, index] : buttons) EXPECT_EQ(WindowText(GetDlgItem(window, id)), table.Get(index)) << index;

    for (const Room& room : rooms) {
      auto text = [&](const MessageTable& t) {
        std::string s = t.Get(room.index);
        if (room.arguments.size() == 1) s = Format(s, {room.arguments[0]});
        if (room.arguments.size() == 2) s = Format(s, {room.arguments[0], std::stoi(room.arguments[1])});
        return s;
      };
      int width = TextWidth(text(table));
      int allowed = room.fixed ? room.width : std::max(room.width, TextWidth(text(english)));
      EXPECT_LE(width, allowed) << "message " << room.index << " \"" << text(table) << "\" is " << width
                                << " pixels wide";
    }
    PostMessageA(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(setup.WaitForExit(), 0u);
  }
}

}  // namespace
}  // namespace vantrell::e2e
