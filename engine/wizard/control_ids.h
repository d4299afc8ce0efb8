#pragma once
// Stable control IDs of the main window, so that tests in another process find each control
// with GetDlgItem. Never renumber: end-to-end tests and tools depend on them.

namespace vantrell::control_id {

inline constexpr int kBtnBack = 1001;
inline constexpr int kBtnExit = 1002;
inline constexpr int kBtnLicenseYes = 1003;
inline constexpr int kBtnProceed = 1004;
inline constexpr int kBtnInstall = 1005;
inline constexpr int kBtnReadme = 1006;
inline constexpr int kBtnAdvanced = 1007;
inline constexpr int kBtnLicenseNo = 1008;
inline constexpr int kBtnAbort = 1009;
inline constexpr int kBtnComponents = 1010;
inline constexpr int kCheckComponentsDetail = 1011;
inline constexpr int kBtnDone = 1012;
inline constexpr int kBtnRebootNow = 1013;
inline constexpr int kBtnRebootLater = 1014;
inline constexpr int kMemoLicense = 1020;
inline constexpr int kTreeComponents = 1021;
inline constexpr int kMemoComponent = 1022;

// Controls the advanced pages make at run time: the path edit and the "..." button of folder
// row i, the check box of file type i (i from 0, below 10000).
inline constexpr int kFolderEditFirst = 10000;
inline constexpr int kFolderButtonFirst = 20000;
inline constexpr int kFileTypeCheckFirst = 30000;

// The window class of the main window.
inline constexpr const char* kMainWindowClass = "TFormSetup";

}  // namespace vantrell::control_id
