/*
 * Runs SupportLibrary against real builds of a sample DLL that environment variables steer. A test
 * sets the variables, loads a fresh copy, calls the routines and then compares what came back, the
 * lines the DLL wrote to its record file, and the failure texts the fixture's reporter collected
 * in reports_. Missing, faulting and unloadable libraries are covered as well as working ones. The
 * last test lets the real message box appear, and a hook on the thread reads and closes it.
 */
#include "engine/script/support_library.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/files/win32_test_support.h"
#include "engine/script/sample_library_test_support.h"

namespace vantrell {
namespace {

using testing::BesideThisProgram;
using testing::ClearSampleVariables;
using testing::SetSampleVariable;
using testing::Win32FileExists;
using testing::Win32ReadFile;
using testing::Win32ScratchFolder;

// Copies a build of the sample library into a scratch folder, as the engine extracts it to the
// temporary folder, and tells it where to record its calls. Reports are collected, not shown.
class SupportLibraryTest : public ::testing::Test {
 protected:
  // The record path is set after the clearing, which would remove it again. record_ is ready by
  // now, as members are built before the constructor's body runs.
  SupportLibraryTest() {
    ClearSampleVariables();
    SetEnvironmentVariableA("VANTRELL_SAMPLE_RECORD", record_.c_str());
  }
  // The body runs before the members are destroyed, so the DLL is released while its scratch
  // folder still exists.
  ~SupportLibraryTest() override {
    library_.Unload();
    ClearSampleVariables();
  }

  // The path of a fresh copy of `build` (sample_support.dll or sample_support_partial.dll).
  std::string Copy(const std::string& build) {
    const std::string copy = scratch_.Path(build);
    // FALSE lets the copy replace an earlier one of the same name, which a test that loads several
    // times relies on; Windows would refuse that while the old copy is still loaded. EXPECT is
    // used because ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(CopyFileA(BesideThisProgram(build).c_str(), copy.c_str(), FALSE))
        << BesideThisProgram(build);
    return copy;
  }

  void LoadSample(const std::string& build = "sample_support.dll") {
    ASSERT_TRUE(library_.Load(Copy(build)));
  }

  static void Set(const char* name, const std::string& value) { SetSampleVariable(name, value); }

  // The lines the library recorded so far.
  std::vector<std::string> Calls() const {
    std::vector<std::string> lines;
    // No record file means that no routine has run, which is an empty list and not an error.
    if (!Win32FileExists(record_)) return lines;
    const std::string text = Win32ReadFile(record_);
    size_t start = 0;
    while (start < text.size()) {
      size_t end = text.find("\r\n", start);
      // A last line without a line break still counts. For "A\r\nB" the first pass takes "A" and
      // moves start to 3; the second finds no break, takes "B" up to 4 and sets start to 6, which
      // ends the loop.
      if (end == std::string::npos) end = text.size();
      lines.push_back(text.substr(start, end - start));
      start = end + 2;
    }
    return lines;
  }

  // The order of these members matters: record_ is formed from scratch_, and library_ comes last
  // so that it is destroyed before reports_, which its reporter writes to.
  Win32ScratchFolder scratch_;
  const std::string record_ = scratch_.Path("calls.txt");
  std::vector<std::string> reports_;
  SupportLibrary library_{[this](const std::string& text) { reports_.push_back(text); }};
};

// A window of our own to hand to AllowInstallation.
class MessageWindow {
 public:
  // A child of HWND_MESSAGE is never shown, yet it is a real window with a valid handle, which is
  // what the sample checks and records.
  MessageWindow()
      : handle_(CreateWindowExA(0, "STATIC", "main", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                nullptr, nullptr)) {}
  ~MessageWindow() { DestroyWindow(handle_); }
  HWND get() const { return handle_; }

 private:
  HWND handle_;
};

TEST_F(SupportLibraryTest, EveryRoutineGetsItsArguments) {
  // SetEnvironmentVariableA stores the percent signs as they are, so the text must come back
  // unchanged.
  Set("VANTRELL_SAMPLE_SYSTEM_FOLDERS", "%FONTS%*C:\\W\\Fonts%HELP%C:\\W\\Help");
  Set("VANTRELL_SAMPLE_INSTALL_FOLDERS", "%DATA%|Data folder|*%APPFOLDER%\\Data\\|");
  LoadSample();
  EXPECT_TRUE(library_.HasAllowInstallation());
  EXPECT_TRUE(library_.HasGetSystemFolders());
  EXPECT_TRUE(library_.HasGetInstallFolders());
  EXPECT_TRUE(library_.HasFinishDeployment());
  EXPECT_FALSE(library_.HasGetComponentSelection()) << "looked up later";

  MessageWindow window;
  ASSERT_NE(window.get(), nullptr);
  EXPECT_TRUE(library_.AllowInstallation(window.get()));
  EXPECT_EQ(library_.GetSystemFolders(), "%FONTS%*C:\\W\\Fonts%HELP%C:\\W\\Help");
  EXPECT_EQ(library_.GetInstallFolders(), "%DATA%|Data folder|*%APPFOLDER%\\Data\\|");
  library_.LookUpGetComponentSelection();
  ASSERT_TRUE(library_.HasGetComponentSelection());
  // The two calls pass opposite states, true/false and then false/true, so exchanged arguments
  // would show in the record.
  bool optional = true, selected = false;
  library_.GetComponentSelection("Core files", optional, selected);
  EXPECT_TRUE(optional);
  EXPECT_FALSE(selected);
  optional = false;
  selected = true;
  library_.GetComponentSelection("Help", optional, selected);
  library_.FinishDeployment("C:\\Program Files\\App\\Pentaro.log");

  const std::vector<std::string> calls = Calls();
  ASSERT_EQ(calls.size(), 6u);
  const std::string window_prefix = "AllowInstallation window=";
  ASSERT_EQ(calls[0].substr(0, window_prefix.size()), window_prefix);
  // The handle is recorded in hexadecimal and differs from run to run, so it is parsed and
  // compared as a number.
  EXPECT_EQ(std::strtoul(calls[0].c_str() + window_prefix.size(), nullptr, 16),
            reinterpret_cast<uintptr_t>(window.get()));
  // 12 is the length of " is_window=1".
  EXPECT_EQ(calls[0].substr(calls[0].size() - 12), " is_window=1");
  EXPECT_EQ(calls[1], "GetSystemFolders size=32768 zeroed=1");
  EXPECT_EQ(calls[2], "GetInstallFolders size=32768 zeroed=1");
  // True arrives in the DLL as -1, the value of kTrue, and the trailing FALSE argument is recorded
  // as reserved=0.
  EXPECT_EQ(calls[3], "GetComponentSelection name=Core files optional=-1 selected=0 reserved=0");
  EXPECT_EQ(calls[4], "GetComponentSelection name=Help optional=0 selected=-1 reserved=0");
  EXPECT_EQ(calls[5], "FinishDeployment log=C:\\Program Files\\App\\Pentaro.log");
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SupportLibraryTest, VetoAndSelectionAnswers) {
  Set("VANTRELL_SAMPLE_VETO", "1");
  Set("VANTRELL_SAMPLE_REQUIRE", "Core");
  Set("VANTRELL_SAMPLE_DESELECT", "Docs");
  LoadSample();
  EXPECT_FALSE(library_.AllowInstallation(nullptr));
  library_.LookUpGetComponentSelection();
  struct Case {
    const char* name;
    bool optional, selected;
    bool expected_optional, expected_selected;
  };
  // "Core" goes in optional and unselected and comes back required and selected; "Docs" only loses
  // its selection. "Extras" and "Fixed" are named in neither variable, so their states must come
  // back untouched, whichever way they stood.
  const Case cases[] = {
      {"Core", true, false, false, true},  // the library answers 1, which counts as true
      {"Docs", true, true, true, false},
      {"Extras", true, true, true, true},
      {"Fixed", false, true, false, true},
  };
  for (const Case& c : cases) {
    bool optional = c.optional, selected = c.selected;
    library_.GetComponentSelection(c.name, optional, selected);
    EXPECT_EQ(optional, c.expected_optional) << c.name;
    EXPECT_EQ(selected, c.expected_selected) << c.name;
  }
}

TEST_F(SupportLibraryTest, FaultingRoutinesAreReportedAndPassedOver) {
  Set("VANTRELL_SAMPLE_SYSTEM_FOLDERS", "%FONTS%C:\\Fonts");
  Set("VANTRELL_SAMPLE_INSTALL_FOLDERS", "%DATA%|Data|C:\\Data|");
  // Without the fault this would clear the selection of "Core", so `selected` staying true below
  // shows that the answer was dropped.
  Set("VANTRELL_SAMPLE_DESELECT", "Core");
  Set("VANTRELL_SAMPLE_FAULT",
      "AllowInstallation,GetSystemFolders,GetInstallFolders,GetComponentSelection,FinishDeployment");
  LoadSample();
  EXPECT_TRUE(library_.AllowInstallation(nullptr)) << "a failed veto allows the installation";
  EXPECT_EQ(library_.GetSystemFolders(), "") << "the text written before the fault is not used";
  EXPECT_EQ(library_.GetInstallFolders(), "");
  library_.LookUpGetComponentSelection();
  bool optional = true, selected = true;
  library_.GetComponentSelection("Core", optional, selected);
  EXPECT_TRUE(optional);
  EXPECT_TRUE(selected) << "what a failed routine left is not taken";
  library_.FinishDeployment("C:\\App\\Pentaro.log");

  EXPECT_EQ(Calls().size(), 5u) << "each routine ran up to its fault";
  // In the order of the calls above, as each report is matched by its index.
  const char* const routines[] = {"AllowInstallation", "GetSystemFolders", "GetInstallFolders",
                                  "GetComponentSelection", "FinishDeployment"};
  ASSERT_EQ(reports_.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    // The faulting address varies, so only the text before and after it is compared.
    const std::string head = std::string("An error occurred while calling the routine ") +
                             routines[i] + "() in the support DLL: \rAccess violation at address ";
    const std::string tail = " in module 'sample_support.dll'. Write of address 00000000";
    EXPECT_EQ(reports_[i].substr(0, head.size()), head) << reports_[i];
    // A shorter report would make the subtraction below wrap around and substr throw, so the test
    // stops here instead.
    ASSERT_GT(reports_[i].size(), tail.size());
    EXPECT_EQ(reports_[i].substr(reports_[i].size() - tail.size()), tail) << reports_[i];
  }
}

TEST_F(SupportLibraryTest, RaisedExceptionIsReported) {
  // A raised exception that is no access violation takes the same path: the text is dropped and
  // one report is made, worded with the exception's code.
  Set("VANTRELL_SAMPLE_RAISE", "GetSystemFolders");
  LoadSample();
  EXPECT_EQ(library_.GetSystemFolders(), "");
  ASSERT_EQ(reports_.size(), 1u);
  const std::string head =
      "An error occurred while calling the routine GetSystemFolders() in the support DLL: \r"
      "External exception E0564E54 at address ";
  EXPECT_EQ(reports_[0].substr(0, head.size()), head) << reports_[0];
  // Later calls work as before.
  EXPECT_TRUE(library_.AllowInstallation(nullptr));
  EXPECT_EQ(reports_.size(), 1u);
}

// An exception that the DLL handles itself must reach its own handler first; a guard that acted on
// every exception at once would break such libraries.
TEST_F(SupportLibraryTest, FaultTheLibraryCatchesItselfIsNotReported) {
  Set("VANTRELL_SAMPLE_SELF_CATCH", "AllowInstallation,GetInstallFolders");
  Set("VANTRELL_SAMPLE_INSTALL_FOLDERS", "%A%|A|C:\\A|");
  LoadSample();
  EXPECT_TRUE(library_.AllowInstallation(nullptr));
  EXPECT_EQ(library_.GetInstallFolders(), "%A%|A|C:\\A|");
  EXPECT_TRUE(reports_.empty());
  const std::vector<std::string> calls = Calls();
  // Each of the two routines records two lines, its call and then its caught fault, so the catches
  // stand at 1 and 3.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[1], "AllowInstallation caught its own fault: 1");
  EXPECT_EQ(calls[3], "GetInstallFolders caught its own fault: 1");
}

TEST_F(SupportLibraryTest, MissingRoutinesAreNotCalled) {
  // The veto is set although this build has no AllowInstallation, so the true answer below can
  // only come from the missing routine.
  Set("VANTRELL_SAMPLE_VETO", "1");
  Set("VANTRELL_SAMPLE_SYSTEM_FOLDERS", "%X%C:\\X");
  Set("VANTRELL_SAMPLE_INSTALL_FOLDERS", "%A%|A|C:\\A|");
  LoadSample("sample_support_partial.dll");
  EXPECT_FALSE(library_.HasAllowInstallation());
  EXPECT_FALSE(library_.HasGetInstallFolders());
  EXPECT_FALSE(library_.HasFinishDeployment());
  EXPECT_TRUE(library_.AllowInstallation(nullptr)) << "no routine, no veto";
  EXPECT_EQ(library_.GetInstallFolders(), "");
  EXPECT_EQ(library_.GetSystemFolders(), "%X%C:\\X");
  library_.LookUpGetComponentSelection();
  bool optional = true, selected = true;
  library_.GetComponentSelection("Core", optional, selected);
  library_.FinishDeployment("C:\\App\\Pentaro.log");
  EXPECT_EQ(Calls(), (std::vector<std::string>{
                         "GetSystemFolders size=32768 zeroed=1",
                         "GetComponentSelection name=Core optional=-1 selected=-1 reserved=0"}));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SupportLibraryTest, NoLibraryFindsNoRoutine) {
  // An empty path and two paths that give no library must behave alike: every call is passed over
  // and the caller's values stay.
  for (const std::string& path : {std::string(), scratch_.Path("missing.dll"), record_}) {
    Win32ReadFile(record_);
    EXPECT_FALSE(library_.Load(path)) << path;
    EXPECT_FALSE(library_.IsLoaded());
    EXPECT_TRUE(library_.AllowInstallation(nullptr));
    EXPECT_EQ(library_.GetSystemFolders(), "");
    library_.LookUpGetComponentSelection();
    EXPECT_FALSE(library_.HasGetComponentSelection());
    bool optional = true, selected = false;
    library_.GetComponentSelection("Core", optional, selected);
    EXPECT_TRUE(optional);
    EXPECT_FALSE(selected);
    library_.FinishDeployment("C:\\x.log");
  }
  EXPECT_TRUE(Calls().empty());
}

TEST_F(SupportLibraryTest, LibraryThatCannotStartIsNotLoadedAndSaysWhy) {
  // Whether the start-up code refuses or crashes, Load must return false, give a reason and leave
  // no module behind.
  for (const char* attach : {"fail", "crash"}) {
    Set("VANTRELL_SAMPLE_ATTACH", attach);
    EXPECT_FALSE(library_.Load(Copy("sample_support.dll"))) << attach;
    EXPECT_FALSE(library_.IsLoaded()) << attach;
    EXPECT_NE(library_.LoadError(), "") << attach;
    EXPECT_TRUE(library_.AllowInstallation(nullptr)) << "no routine of it is called";
  }
  Set("VANTRELL_SAMPLE_ATTACH", "");
  EXPECT_FALSE(library_.Load(scratch_.Path("missing.dll")));
  EXPECT_NE(library_.LoadError(), "");
  // Load clears the old reason before it looks at the path, so the failure just above does not
  // linger.
  EXPECT_FALSE(library_.Load(""));
  EXPECT_EQ(library_.LoadError(), "") << "nothing to load is no error";
  LoadSample();
  EXPECT_EQ(library_.LoadError(), "");
  // The streamed part is evaluated only when the check fails, so front() is never called on an
  // empty list.
  EXPECT_TRUE(Calls().empty()) << Calls().front();
}

uint16_t X87ControlWord() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

// MXCSR holds the control bits, such as exception masks and rounding, together with status flags
// that arithmetic sets and nothing clears by itself.
uint32_t SseControlWord() {
  uint32_t word;
  asm volatile("stmxcsr %0" : "=m"(word));
  return word;
}

TEST_F(SupportLibraryTest, RoutinesLeaveTheFloatingPointModesAsTheyWere) {
  Set("VANTRELL_SAMPLE_UNMASK_FPU",
      "AllowInstallation,GetSystemFolders,GetInstallFolders,GetComponentSelection,FinishDeployment");
  LoadSample();
  library_.LookUpGetComponentSelection();
  // Taken after the load, so the comparison covers what the routines change and not what loading
  // the DLL may have changed.
  const uint16_t x87 = X87ControlWord();
  const uint32_t sse = SseControlWord();
  bool optional = true, selected = true;
  const std::vector<std::pair<const char*, std::function<void()>>> calls = {
      {"AllowInstallation", [&] { library_.AllowInstallation(nullptr); }},
      {"GetSystemFolders", [&] { library_.GetSystemFolders(); }},
      {"GetInstallFolders", [&] { library_.GetInstallFolders(); }},
      {"GetComponentSelection", [&] { library_.GetComponentSelection("Core", optional, selected); }},
      {"FinishDeployment", [&] { library_.FinishDeployment("C:\\x.log"); }},
  };
  for (const auto& [routine, call] : calls) {
    call();
    EXPECT_EQ(X87ControlWord(), x87) << routine;
    // The low six bits are the status flags and may differ. If the word was 0x1F80 and an inexact
    // result made it 0x1FA0, both give 0x1F80 under the mask.
    EXPECT_EQ(SseControlWord() & ~0x3Fu, sse & ~0x3Fu) << routine;
    // With the precision exception unmasked this inexact quotient would end the program.
    volatile double three = 3.0;
    // The volatile operands force the division at run time; a constant folded by the compiler
    // would test nothing. The two thirds add up to about 0.667.
    volatile double third = 1.0 / three;
    volatile float three_f = 3.0f;
    volatile float third_f = 1.0f / three_f;
    EXPECT_GT(third + third_f, 0.6) << routine;
  }
  EXPECT_EQ(Calls().size(), 5u);
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SupportLibraryTest, LongTextComesBackWhole) {
  std::string text = "%BIG%";
  // resize keeps "%BIG%" and appends 29,995 letters; 30,000 characters and the closing zero still
  // fit into the 32,768-byte buffer.
  text.resize(30000, 'x');
  Set("VANTRELL_SAMPLE_SYSTEM_FOLDERS", text);
  LoadSample();
  EXPECT_EQ(library_.GetSystemFolders(), text);
}

TEST_F(SupportLibraryTest, BufferWithoutAZeroByteGivesNoText) {
  Set("VANTRELL_SAMPLE_UNTERMINATED", "1");
  LoadSample();
  EXPECT_EQ(library_.GetSystemFolders(), "");
  EXPECT_EQ(library_.GetInstallFolders(), "");
  // A full buffer without a zero byte is no fault, so the empty text comes without a report.
  EXPECT_TRUE(reports_.empty());
}

TEST_F(SupportLibraryTest, UnloadReleasesTheFile) {
  const std::string path = Copy("sample_support.dll");
  ASSERT_TRUE(library_.Load(path));
  library_.Unload();
  EXPECT_FALSE(library_.HasGetSystemFolders());
  // Windows refuses to delete the file of a loaded DLL, so success proves that Unload released it.
  EXPECT_TRUE(DeleteFileA(path.c_str()));
}

// The real message box: a hook on this thread reads it and closes it.
struct SeenBox {
  std::string caption, text;
  bool error_icon = false;
};
// Globals, because a hook procedure gets no pointer of the caller's own.
SeenBox g_seen;
HHOOK g_hook = nullptr;

BOOL CALLBACK FindIcon(HWND child, LPARAM) {
  char class_name[16] = {};
  GetClassNameA(child, class_name, sizeof class_name);
  // The box's text is a Static control too; only the style type tells the icon from it.
  if (lstrcmpiA(class_name, "Static") == 0 && (GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
    const HICON icon = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
    // System icons are shared, so loading the same one gives the same handle and comparing handles
    // is enough.
    g_seen.error_icon = icon != nullptr && icon == LoadIconA(nullptr, IDI_HAND);
  }
  return TRUE;
}

// MessageBoxA does not return until the box is closed, so the box must be read and dismissed from
// inside this hook. "#32770" is the window class of dialog boxes; other windows pass through
// untouched.
LRESULT CALLBACK CloseBox(int code, WPARAM wparam, LPARAM lparam) {
  char class_name[16] = {};
  if (code == HCBT_ACTIVATE && GetClassNameA(reinterpret_cast<HWND>(wparam), class_name, sizeof class_name) &&
      lstrcmpA(class_name, "#32770") == 0) {
    HWND box = reinterpret_cast<HWND>(wparam);
    char text[1024] = {};
    GetWindowTextA(box, text, sizeof text);
    g_seen.caption = text;
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text);
    g_seen.text = text;
    EnumChildWindows(box, FindIcon, 0);
    // Posted rather than sent, so the box finishes activating and handles OK in its own message
    // loop.
    PostMessageA(box, WM_COMMAND, IDOK, 0);
  }
  return CallNextHookEx(g_hook, code, wparam, lparam);
}

TEST_F(SupportLibraryTest, ErrorBoxOfAFailedRoutine) {
  Set("VANTRELL_SAMPLE_FAULT", "FinishDeployment");
  SupportLibrary library;  // reports with the real message box
  ASSERT_TRUE(library.Load(Copy("sample_support.dll")));
  g_seen = {};
  // Set only around the one call that shows the box, and only for this thread, so no other
  // program's dialogs are closed.
  g_hook = SetWindowsHookExA(WH_CBT, CloseBox, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_hook, nullptr);
  library.FinishDeployment("C:\\App\\Pentaro.log");
  UnhookWindowsHookEx(g_hook);
  EXPECT_EQ(g_seen.caption, "Vantrell Setup");
  const std::string head =
      "An error occurred while calling the routine FinishDeployment() in the support DLL: \r"
      "Access violation at address ";
  EXPECT_EQ(g_seen.text.substr(0, head.size()), head) << g_seen.text;
  EXPECT_TRUE(g_seen.error_icon);
}

}  // namespace
}  // namespace vantrell
