/*
 * The support library of a Vantrell Setup package.
 *
 * A publisher may ship a Windows DLL inside the package (built for 32-bit x86). Setup loads it
 * before the wizard opens and calls the routines below that the DLL exports, by these plain
 * names (export them undecorated, for example through a .def file: AllowInstallation =
 * AllowInstallation@4). Every routine is optional: one that is missing is simply not called.
 *
 * All routines use the stdcall convention (WINAPI). BOOL is 32 bits; Setup passes TRUE as -1 and
 * counts any non-zero value as TRUE. Texts are single-byte texts in the system's ANSI code page.
 *
 * A routine that faults (an access violation, RaiseException) does not stop Setup: it reports
 * "An error occurred while calling the routine <name>() in the support DLL" and goes on as if
 * the routine had given nothing. Exceptions the routine raises and handles itself never reach it.
 */
#ifndef VANTRELL_SUPPORT_H
#define VANTRELL_SUPPORT_H

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Size in bytes of the buffers of GetSystemFolders and GetInstallFolders. */
#define VANTRELL_FOLDER_BUFFER_SIZE 32768

/*
 * Called first, with the main window of Setup. Return FALSE to stop the installation: Setup then
 * ends at once, without a message.
 */
typedef BOOL(WINAPI* VantrellAllowInstallationProc)(HWND main_window);

/*
 * Fill `buffer` (`size` bytes, all zero) with extra folder variables, one entry after another:
 * the variable with its percent signs, "*" when the folder is shared, and the folder, which runs
 * up to the next "%". Example: "%FONTS%*C:\Windows\Fonts%HELP%C:\Windows\Help". End the text
 * with a zero byte within the buffer. The result is ignored.
 */
typedef BOOL(WINAPI* VantrellGetSystemFoldersProc)(char* buffer, int size);

/*
 * Fill `buffer` (`size` bytes, all zero) with folders the user may change on the advanced page,
 * each as three fields ended by "|": the variable with its percent signs, the caption, and the
 * default path, preceded by "*" when the folder is shared. The path may begin with a variable
 * listed before it. Example: "%DATA%|Data folder|*%APPFOLDER%\Data|". The result is ignored.
 */
typedef BOOL(WINAPI* VantrellGetInstallFoldersProc)(char* buffer, int size);

/*
 * Called once per component, in the package's order, after an earlier installation's choices
 * were read. `optional` and `selected` hold the component's state; the values left in them
 * become its new state. `reserved` is always FALSE. The result is ignored.
 */
typedef BOOL(WINAPI* VantrellGetComponentSelectionProc)(const char* name, BOOL* optional,
                                                         BOOL* selected, BOOL reserved);

/* Called after the installation with the full path of its log. The result is ignored. */
typedef BOOL(WINAPI* VantrellFinishDeploymentProc)(const char* log_path);

#ifndef VANTRELL_SUPPORT_TYPES_ONLY
BOOL WINAPI AllowInstallation(HWND main_window);
BOOL WINAPI GetSystemFolders(char* buffer, int size);
BOOL WINAPI GetInstallFolders(char* buffer, int size);
BOOL WINAPI GetComponentSelection(const char* name, BOOL* optional, BOOL* selected, BOOL reserved);
BOOL WINAPI FinishDeployment(const char* log_path);
#endif

#ifdef __cplusplus
}
#endif

#endif /* VANTRELL_SUPPORT_H */
