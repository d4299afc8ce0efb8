/*
 * A sample support library. It shows the five routines at work and serves Setup's tests: it
 * appends one line per call to the file named by the environment variable
 * VANTRELL_SAMPLE_RECORD, and other variables tell it what to answer or how to misbehave.
 *
 *   VANTRELL_SAMPLE_VETO=1                 AllowInstallation returns FALSE
 *   VANTRELL_SAMPLE_SYSTEM_FOLDERS=text    what GetSystemFolders writes
 *   VANTRELL_SAMPLE_INSTALL_FOLDERS=text   what GetInstallFolders writes
 *   VANTRELL_SAMPLE_UNTERMINATED=1         both fill their whole buffer without a zero byte
 *   VANTRELL_SAMPLE_REQUIRE=a,b            those components become required (Optional FALSE,
 *                                          Selected 1)
 *   VANTRELL_SAMPLE_DESELECT=a,b           those components become unselected
 *   VANTRELL_SAMPLE_FAULT=routine,...      those routines write to address 0 after recording
 *   VANTRELL_SAMPLE_RAISE=routine,...      those routines call RaiseException(0xE0564E54)
 *   VANTRELL_SAMPLE_SELF_CATCH=routine,... those routines touch an unreadable address through
 *                                          IsBadReadPtr, whose own handler catches the fault
 *   VANTRELL_SAMPLE_UNMASK_FPU=routine,... those routines unmask every x87 and SSE exception and
 *                                          leave it so
 *   VANTRELL_SAMPLE_ATTACH=fail|crash      loading the library fails: DllMain returns FALSE, or
 *                                          writes to address 0
 */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vantrell_support.h"

#define SAMPLE_RAISED_CODE 0xE0564E54u

/* Null, but the compiler may not assume so: the write through it must really happen. */
volatile int* volatile g_nowhere = NULL;

/* The variable's value, or an empty text. */
static const char* Variable(const char* name, char* value, DWORD size) {
  DWORD length = GetEnvironmentVariableA(name, value, size);
  if (length == 0 || length >= size) value[0] = '\0';
  return value;
}

/* Whether the comma-separated list in variable `name` holds `item`. */
static int Listed(const char* name, const char* item) {
  char list[4096];
  size_t length = strlen(item);
  const char* p = Variable(name, list, sizeof list);
  while (*p) {
    const char* end = strchr(p, ',');
    size_t n = end ? (size_t)(end - p) : strlen(p);
    if (n == length && strncmp(p, item, n) == 0) return 1;
    if (!end) break;
    p = end + 1;
  }
  return 0;
}

static void Record(const char* format, ...) {
  char path[MAX_PATH + 1];
  char line[VANTRELL_FOLDER_BUFFER_SIZE + 256];
  va_list args;
  HANDLE file;
  DWORD written;
  int length;

  if (!*Variable("VANTRELL_SAMPLE_RECORD", path, sizeof path)) return;
  va_start(args, format);
  length = vsnprintf(line, sizeof line - 2, format, args);
  va_end(args);
  if (length < 0) return;
  if ((size_t)length > sizeof line - 3) length = (int)(sizeof line - 3);
  line[length++] = '\r';
  line[length++] = '\n';
  file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  WriteFile(file, line, (DWORD)length, &written, NULL);
  CloseHandle(file);
}

/* Misbehaves as the variables tell `routine` to. */
static void Misbehave(const char* routine) {
  if (Listed("VANTRELL_SAMPLE_SELF_CATCH", routine)) {
    Record("%s caught its own fault: %d", routine, IsBadReadPtr((const void*)16, 4) ? 1 : 0);
  }
  if (Listed("VANTRELL_SAMPLE_RAISE", routine)) {
    ULONG_PTR information[1] = {42};
    RaiseException(SAMPLE_RAISED_CODE, 0, 1, information);
  }
  if (Listed("VANTRELL_SAMPLE_FAULT", routine)) {
    *g_nowhere = 1;
  }
  if (Listed("VANTRELL_SAMPLE_UNMASK_FPU", routine)) {
    unsigned short x87 = 0;
    unsigned int sse = 0;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    x87 &= (unsigned short)~0x3F; /* the six exception masks */
    __asm__ volatile("fldcw %0" : : "m"(x87));
    __asm__ volatile("stmxcsr %0" : "=m"(sse));
    sse &= ~0x1F80u; /* the six exception masks */
    __asm__ volatile("ldmxcsr %0" : : "m"(sse));
  }
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  char attach[16];
  (void)instance;
  (void)reserved;
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  Variable("VANTRELL_SAMPLE_ATTACH", attach, sizeof attach);
  if (strcmp(attach, "fail") == 0) return FALSE;
  if (strcmp(attach, "crash") == 0) *g_nowhere = 1;
  return TRUE;
}

/* Whether all `size` bytes of `buffer` are zero. */
static int AllZero(const char* buffer, int size) {
  int i;
  for (i = 0; i < size; ++i) {
    if (buffer[i]) return 0;
  }
  return 1;
}

static void FillFolders(const char* variable, char* buffer, int size) {
  char text[VANTRELL_FOLDER_BUFFER_SIZE];
  char flag[8];
  size_t length;
  Variable(variable, text, sizeof text);
  length = strlen(text);
  if (size <= 0) return;
  if (*Variable("VANTRELL_SAMPLE_UNTERMINATED", flag, sizeof flag)) {
    memset(buffer, 'x', (size_t)size); /* the whole buffer, no zero byte */
    return;
  }
  if (length >= (size_t)size) length = (size_t)size - 1;
  memcpy(buffer, text, length);
  buffer[length] = '\0';
}

BOOL WINAPI AllowInstallation(HWND main_window) {
  char veto[8];
  Record("AllowInstallation window=%p is_window=%d", (void*)main_window,
         IsWindow(main_window) ? 1 : 0);
  Misbehave("AllowInstallation");
  return strcmp(Variable("VANTRELL_SAMPLE_VETO", veto, sizeof veto), "1") == 0 ? FALSE : TRUE;
}

BOOL WINAPI GetSystemFolders(char* buffer, int size) {
  Record("GetSystemFolders size=%d zeroed=%d", size, AllZero(buffer, size));
  FillFolders("VANTRELL_SAMPLE_SYSTEM_FOLDERS", buffer, size);
  Misbehave("GetSystemFolders");
  return TRUE;
}

BOOL WINAPI GetInstallFolders(char* buffer, int size) {
  Record("GetInstallFolders size=%d zeroed=%d", size, AllZero(buffer, size));
  FillFolders("VANTRELL_SAMPLE_INSTALL_FOLDERS", buffer, size);
  Misbehave("GetInstallFolders");
  return TRUE;
}

BOOL WINAPI GetComponentSelection(const char* name, BOOL* optional, BOOL* selected,
                                  BOOL reserved) {
  Record("GetComponentSelection name=%s optional=%d selected=%d reserved=%d", name, (int)*optional,
         (int)*selected, (int)reserved);
  if (Listed("VANTRELL_SAMPLE_REQUIRE", name)) {
    *optional = FALSE;
    *selected = 1;
  }
  if (Listed("VANTRELL_SAMPLE_DESELECT", name)) *selected = FALSE;
  Misbehave("GetComponentSelection");
  return TRUE;
}

BOOL WINAPI FinishDeployment(const char* log_path) {
  Record("FinishDeployment log=%s", log_path);
  Misbehave("FinishDeployment");
  return TRUE;
}
