/*
 * A self-registering library for the installation's tests. DllRegisterServer appends "register"
 * to the file named by VANTRELL_REGISTER_RECORD, then answers as VANTRELL_REGISTER_ANSWER says:
 * "fail" returns E_FAIL, "fault" writes to address 0, anything else returns S_OK. The library
 * carries file version 1.2.3.4.
 */
#include <windows.h>

volatile int* volatile g_nowhere = NULL;

static void Record(void) {
  char path[MAX_PATH + 1];
  DWORD length = GetEnvironmentVariableA("VANTRELL_REGISTER_RECORD", path, sizeof path);
  if (length == 0 || length >= sizeof path) return;
  HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, NULL);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, "register\r\n", 10, &written, NULL);
  CloseHandle(file);
}

HRESULT __stdcall DllRegisterServer(void) {
  char answer[16];
  DWORD length = GetEnvironmentVariableA("VANTRELL_REGISTER_ANSWER", answer, sizeof answer);
  if (length >= sizeof answer) length = 0;
  answer[length] = '\0';
  Record();
  if (lstrcmpA(answer, "fail") == 0) return E_FAIL;
  if (lstrcmpA(answer, "fault") == 0) *g_nowhere = 1;
  return S_OK;
}
