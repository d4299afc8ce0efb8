#pragma once
// The indices of the message table that the engine uses, by what each text is for. A comment
// names the arguments of a message used as a format string.

namespace vantrell::msg {

enum : int {
  kCaption = 0,          // window caption and application title; the product title
  kHeaderLineStart = 1,  // before the publisher
  kHeaderLineEnd = 2,    // after the product
  kReleaseDate = 3,      // the release date in the user's long date format
  kInstallCaption = 4,
  kInstallHint = 5,  // the product title
  kReadmeCaption = 6,
  kReadmeHint = 7,
  kComponentsCaption = 8,
  kComponentsHint = 9,
  kAdvancedCaption = 10,
  kAdvancedHint = 11,
  kExitCaption = 12,
  kExitHint = 13,  // also the hint of the abort button
  kCannotInstall1 = 14,
  kCannotInstall2 = 15,
  kLicenseQuestion = 16,
  kLicenseYes = 17,
  kLicenseNo = 18,
  kBackCaption = 28,
  kProceedCaption = 29,
  kAbortCaption = 30,
  kAppFolderCaption = 31,
  kAppCommonFolderCaption = 32,
  kAppMenuCaption = 33,
  kFileTypePageHeading = 34,
  kOkCaption = 35,  // the picker's OK button; the done button after an aborted installation
  kCancelCaption = 36,
  kSizeLine = 37,  // the selection's size as text, the share of the free space in percent
  kShowDetailsCaption = 38,
  kCollectingRow = 39,
  kFileRow = 40,      // the destination
  kShortcutRow = 41,  // the installed path of the shortcut's target
  kRegistryRow = 42,
  kFileTypesRow = 43,
  kRemovingRow = 44,
  kCompleted = 45,  // product name and version
  kDoneCaption = 46,
  kRestartNotice = 47,
  kRestartNowCaption = 48,
  kRestartLaterCaption = 49,
  kInsertVolume = 50,      // the volume number
  kPreviousFound = 51,     // the previous product title
  kPreviousOlder1 = 52,    // this package is newer
  kPreviousOlder2 = 53,    // also appended to the install button's hint
  kPreviousSame1 = 54,     // same release date
  kPreviousSame2 = 55,
  kUpdateHint = 56,        // the last line for the same date; appended to the components hint
  kPreviousNewer1 = 57,    // this package is older
  kPreviousNewer2 = 58,
  kUninstallerText = 59,   // the uninstaller shortcut's description (the product title) and
                           // the first of the six texts the log keeps for the uninstaller
  kUninstallerShortcut = 65,  // the product title
  kErrorPromptStart = 66,     // the product title
  kErrorPromptEnd = 67,       // the product title
  kAborted = 68,
  kCompletedWithErrors = 69,  // product name and version
  kPlacementErrorEnd = 70,
  kEntryUnreadable = 72,  // the file name, the publisher text
  kCannotWrite = 73,      // the destination
  kCannotCreateFolder = 74,  // the folder
};

// The uninstaller's texts that the log keeps: kUninstallerText and the five after it.
inline constexpr int kUninstallerTextCount = 6;

}  // namespace vantrell::msg
