/* BundleLauncher.exe: the head of a bundle, the one file a publisher ships. Started (with no
   arguments, from a double-click), it checks the Setup.exe and package it carries after its own
   image against the digest in its trailer, writes them into a new private folder in the
   temporary folder, runs Setup.exe on the package, waits, removes the folder and ends with
   Setup.exe's exit code.

   It is started from a downloads folder, where anyone may have placed a DLL under a system
   library's name: it imports kernel32 alone (no C runtime) and loads user32 and advapi32 by their
   full path in the system folder, after it has narrowed the library search. */
#include <windows.h>
#include <wincrypt.h>

#include "tools/bundle/bundle_trailer.h"

/* The AES provider hashes SHA-256 from Windows XP SP3 on; older headers do not name it. */
#ifndef CALG_SHA_256
#define CALG_SHA_256 (ALG_CLASS_HASH | ALG_TYPE_ANY | 12)
#endif
#ifndef PROV_RSA_AES
#define PROV_RSA_AES 24
#endif

/* Exit codes of the launcher's own failures; otherwise it ends with Setup.exe's. */
#define kExitDamaged 2
#define kExitCannotRun 3

#define kPieceSize (64 * 1024)
#define kPathSize 32768
#define kCaption L"Mirelda Vantrell"

/* Without the C runtime the compiler's own calls for zeroing and copying need these. */
void* memset(void* to, int value, size_t count) {
  unsigned char* p = to;
  while (count--) *p++ = (unsigned char)value;
  return to;
}
void* memcpy(void* to, const void* from, size_t count) {
  unsigned char* p = to;
  const unsigned char* q = from;
  while (count--) *p++ = *q++;
  return to;
}

static unsigned char piece[kPieceSize];
static wchar_t self_path[kPathSize];
static wchar_t folder[MAX_PATH + 32];
static wchar_t setup_path[MAX_PATH + 48];
static wchar_t package_path[MAX_PATH + 48];
static wchar_t command_line[2 * MAX_PATH + 128];
static wchar_t message[1024];

/* The routines of user32 and advapi32, loaded from the system folder. */
typedef int(WINAPI* MessageBoxProc)(HWND, LPCWSTR, LPCWSTR, UINT);
typedef BOOL(WINAPI* AcquireContextProc)(HCRYPTPROV*, LPCWSTR, LPCWSTR, DWORD, DWORD);
typedef BOOL(WINAPI* ReleaseContextProc)(HCRYPTPROV, DWORD);
typedef BOOL(WINAPI* CreateHashProc)(HCRYPTPROV, ALG_ID, HCRYPTKEY, DWORD, HCRYPTHASH*);
typedef BOOL(WINAPI* HashDataProc)(HCRYPTHASH, const BYTE*, DWORD, DWORD);
typedef BOOL(WINAPI* GetHashParamProc)(HCRYPTHASH, DWORD, BYTE*, DWORD*, DWORD);
typedef BOOL(WINAPI* DestroyHashProc)(HCRYPTHASH);
typedef BOOL(WINAPI* GenRandomProc)(HCRYPTPROV, DWORD, BYTE*);

static MessageBoxProc message_box;
static HCRYPTPROV provider;
static AcquireContextProc acquire_context;
static ReleaseContextProc release_context;
static CreateHashProc create_hash;
static HashDataProc hash_data;
static GetHashParamProc get_hash_param;
static DestroyHashProc destroy_hash;
static GenRandomProc gen_random;

static size_t Length(const wchar_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}

/* Appends `text` to `to` (of `size` characters); false when it does not fit. */
static BOOL Append(wchar_t* to, size_t size, const wchar_t* text) {
  size_t at = Length(to), n = Length(text);
  if (at + n + 1 > size) return FALSE;
  memcpy(to + at, text, (n + 1) * sizeof(wchar_t));
  return TRUE;
}

/* As Setup.exe does first thing: the system folder, and folders named in full, only. */
static BOOL HasSearchFlags(void) {
  return GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories") != NULL;
}

static void RestrictLibrarySearch(void) {
  typedef BOOL(WINAPI * SetDefaultProc)(DWORD);
  typedef BOOL(WINAPI * SetDirectoryProc)(LPCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  SetDefaultProc set_default = (SetDefaultProc)(void*)GetProcAddress(kernel, "SetDefaultDllDirectories");
  SetDirectoryProc set_directory = (SetDirectoryProc)(void*)GetProcAddress(kernel, "SetDllDirectoryW");
  if (set_default && set_default(0x00000800 /* LOAD_LIBRARY_SEARCH_SYSTEM32 */)) return;
  /* Older systems: at least the current folder leaves the search. */
  if (set_directory) set_directory(L"");
}

static HMODULE LoadSystemLibrary(const wchar_t* name) {
  wchar_t path[MAX_PATH + 32];
  UINT n = GetSystemDirectoryW(path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return NULL;
  path[n] = 0;
  Append(path, MAX_PATH + 32, L"\\");
  Append(path, MAX_PATH + 32, name);
  return LoadLibraryExW(path, NULL, HasSearchFlags() ? 0x00000900 /* DLL_LOAD_DIR | SYSTEM32 */
                                                     : LOAD_WITH_ALTERED_SEARCH_PATH);
}

/* user32 only when there is something to say: loading it sets up the window system, which a
   good start never needs before Setup.exe does. */
static BOOL LoadSystemRoutines(void) {
  HMODULE advapi = LoadSystemLibrary(L"advapi32.dll");
  if (!advapi) return FALSE;
  acquire_context = (AcquireContextProc)(void*)GetProcAddress(advapi, "CryptAcquireContextW");
  release_context = (ReleaseContextProc)(void*)GetProcAddress(advapi, "CryptReleaseContext");
  create_hash = (CreateHashProc)(void*)GetProcAddress(advapi, "CryptCreateHash");
  hash_data = (HashDataProc)(void*)GetProcAddress(advapi, "CryptHashData");
  get_hash_param = (GetHashParamProc)(void*)GetProcAddress(advapi, "CryptGetHashParam");
  destroy_hash = (DestroyHashProc)(void*)GetProcAddress(advapi, "CryptDestroyHash");
  gen_random = (GenRandomProc)(void*)GetProcAddress(advapi, "CryptGenRandom");
  return acquire_context && release_context && create_hash && hash_data && get_hash_param && destroy_hash &&
         gen_random;
}

static void Tell(const wchar_t* text) {
  HMODULE user = LoadSystemLibrary(L"user32.dll");
  message_box = user ? (MessageBoxProc)(void*)GetProcAddress(user, "MessageBoxW") : NULL;
  if (message_box) message_box(NULL, text, kCaption, MB_ICONERROR);
}

/* `text`, two line breaks and the system's description of `error`. */
static void TellFailure(const wchar_t* text, DWORD error) {
  size_t n;
  message[0] = 0;
  Append(message, 1024, text);
  Append(message, 1024, L"\r\n\r\n");
  n = Length(message);
  FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, error, 0, message + n,
                 (DWORD)(1024 - n), NULL);
  Tell(message);
}

static void TellDamaged(void) {
  Tell(L"This installation program is damaged or incomplete, and nothing was unpacked from it.\r\n\r\n"
       L"Please download it again.");
}

static ULONGLONG U64(const unsigned char* p) {
  ULONGLONG v = 0;
  int i;
  for (i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

static DWORD U32(const unsigned char* p) { return (DWORD)p[0] | (DWORD)p[1] << 8 | (DWORD)p[2] << 16 | (DWORD)p[3] << 24; }

static BOOL Seek(HANDLE file, ULONGLONG at) {
  LARGE_INTEGER to;
  to.QuadPart = (LONGLONG)at;
  return SetFilePointerEx(file, to, NULL, FILE_BEGIN);
}

static BOOL ReadAt(HANDLE file, ULONGLONG at, void* bytes, DWORD count) {
  DWORD got = 0;
  return Seek(file, at) && ReadFile(file, bytes, count, &got, NULL) && got == count;
}

typedef struct {
  ULONGLONG setup_at, setup_size, package_at, package_size, trailer_at;
  unsigned char digest[32];
} Layout;

/* Where the payload lies: the trailer ends the file, or comes before the certificate table that
   the PE header's security entry points at, after at most 7 bytes of padding. Every offset
   comes from a file that may be cut or damaged, so each is checked before it is used. */
static BOOL FindPayload(HANDLE self, Layout* layout) {
  unsigned char head[0x40], pe[160], trailer[kBundleTrailerSize];
  LARGE_INTEGER size;
  ULONGLONG end, payload_end;
  DWORD pe_at, cert_at, cert_size, k;
  if (!GetFileSizeEx(self, &size) || !ReadAt(self, 0, head, sizeof head)) return FALSE;
  end = (ULONGLONG)size.QuadPart;
  pe_at = U32(head + 0x3c);
  if (!ReadAt(self, pe_at, pe, sizeof pe) || U32(pe) != 0x4550 || (pe[24] | pe[25] << 8) != 0x10b) return FALSE;
  /* Optional header at 24: its data directories at 96, the security entry is the fifth. */
  cert_at = U32(pe + 24 + 128);
  cert_size = U32(pe + 24 + 132);
  if (U32(pe + 24 + 92) > 4 && cert_at != 0 && cert_size != 0) {
    if (cert_at > end || cert_size > end - cert_at) return FALSE;
    end = cert_at;
  }
  for (k = 0;; ++k) {
    if (k == kBundleAlignment || end < k + kBundleTrailerSize) return FALSE;
    if (!ReadAt(self, end - k - kBundleTrailerSize, trailer, kBundleTrailerSize)) return FALSE;
    {
      BOOL same = TRUE;
      int i;
      for (i = 0; i < kBundleMagicSize; ++i) same &= trailer[72 + i] == (unsigned char)kBundleMagic[i];
      if (same) break;
    }
    if (trailer[kBundleTrailerSize - 1] != 0) return FALSE; /* not padding */
  }
  if (U32(trailer + 64) != kBundleFormat || U32(trailer + 68) != kBundleTrailerSize) return FALSE;
  layout->trailer_at = end - k - kBundleTrailerSize;
  layout->setup_at = U64(trailer);
  layout->setup_size = U64(trailer + 8);
  layout->package_at = U64(trailer + 16);
  layout->package_size = U64(trailer + 24);
  memcpy(layout->digest, trailer + kBundleDigestAt, 32);
  if (layout->setup_at < sizeof head || layout->setup_at > layout->trailer_at ||
      layout->setup_size == 0 || layout->setup_size > layout->trailer_at - layout->setup_at ||
      layout->package_at != layout->setup_at + layout->setup_size || layout->package_size == 0 ||
      layout->package_size > layout->trailer_at - layout->package_at)
    return FALSE;
  payload_end = layout->package_at + layout->package_size;
  return layout->trailer_at - payload_end < kBundleAlignment;
}

/* The SHA-256 of everything from Setup.exe's start to the trailer's digest matches it. */
static BOOL PayloadIntact(HANDLE self, const Layout* layout) {
  HCRYPTHASH hash = 0;
  BYTE value[32];
  DWORD value_size = sizeof value, i;
  ULONGLONG left = layout->trailer_at + kBundleDigestAt - layout->setup_at;
  BOOL intact = FALSE;
  if (create_hash(provider, CALG_SHA_256, 0, 0, &hash) && Seek(self, layout->setup_at)) {
    while (left > 0) {
      DWORD want = left < kPieceSize ? (DWORD)left : kPieceSize, got = 0;
      if (!ReadFile(self, piece, want, &got, NULL) || got != want || !hash_data(hash, piece, got, 0)) break;
      left -= got;
    }
    if (left == 0 && get_hash_param(hash, HP_HASHVAL, value, &value_size, 0) && value_size == sizeof value) {
      intact = TRUE;
      for (i = 0; i < sizeof value; ++i) intact &= value[i] == layout->digest[i];
    }
  }
  if (hash) destroy_hash(hash);
  return intact;
}

/* A new folder with an unpredictable name in the temporary folder; a name that exists already
   is never taken. */
static BOOL CreatePrivateFolder(void) {
  static const wchar_t digits[] = L"0123456789abcdef";
  DWORD n = GetTempPathW(MAX_PATH + 1, folder), attempt;
  BOOL made = FALSE;
  if (n == 0 || n > MAX_PATH) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  for (attempt = 0; attempt < 16 && !made; ++attempt) {
    BYTE bytes[8];
    wchar_t name[24];
    int i;
    if (!gen_random(provider, sizeof bytes, bytes)) break;
    name[0] = L'v';
    name[1] = L'b';
    for (i = 0; i < 8; ++i) {
      name[2 + 2 * i] = digits[bytes[i] >> 4];
      name[3 + 2 * i] = digits[bytes[i] & 15];
    }
    name[18] = 0;
    folder[n] = 0;
    if (!Append(folder, MAX_PATH + 32, name) || !Append(folder, MAX_PATH + 32, L".tmp\\")) {
      SetLastError(ERROR_FILENAME_EXCED_RANGE);
      break;
    }
    made = CreateDirectoryW(folder, NULL);
    /* Someone has the name already (or made it first): take another. */
    if (!made && GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  return made;
}

/* `size` bytes of the bundle from `at` into a new file `path`, a piece at a time. */
static BOOL WritePart(HANDLE self, ULONGLONG at, ULONGLONG size, const wchar_t* path) {
  HANDLE out = CreateFileW(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
  BOOL written;
  DWORD error;
  if (out == INVALID_HANDLE_VALUE) return FALSE;
  written = Seek(self, at);
  while (written && size > 0) {
    DWORD want = size < kPieceSize ? (DWORD)size : kPieceSize, got = 0, put = 0;
    written = ReadFile(self, piece, want, &got, NULL) && got == want && WriteFile(out, piece, got, &put, NULL) &&
              put == got;
    size -= got;
  }
  error = GetLastError();
  if (!CloseHandle(out)) written = FALSE;
  if (!written) {
    DeleteFileW(path);
    SetLastError(error ? error : ERROR_WRITE_FAULT);
  }
  return written;
}

/* The files this launcher wrote, then the folder. A file that Setup.exe scheduled for removal
   at the next start of Windows stays scheduled: nothing here touches those. */
static void RemovePrivateFolder(void) {
  const wchar_t* files[2];
  int i, attempt;
  files[0] = setup_path;
  files[1] = package_path;
  for (i = 0; i < 2; ++i)
    for (attempt = 0; attempt < 40 && !DeleteFileW(files[i]) && GetLastError() != ERROR_FILE_NOT_FOUND; ++attempt)
      Sleep(50); /* the system may hold the program's image a moment after its end */
  RemoveDirectoryW(folder);
}

static int Run(void) {
  HANDLE self;
  Layout layout;
  STARTUPINFOW startup;
  PROCESS_INFORMATION process;
  DWORD exit_code = kExitCannotRun, n;
  BOOL unpacked;

  RestrictLibrarySearch();
  /* The system's SHA-256 and random source, one provider for both. */
  if (!LoadSystemRoutines() || !acquire_context(&provider, NULL, NULL, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
    Tell(L"This installation program needs the system's cryptographic provider, which cannot be used.");
    return kExitCannotRun;
  }
  n = GetModuleFileNameW(NULL, self_path, kPathSize);
  if (n == 0 || n >= kPathSize) return kExitCannotRun;
  /* No one may change the bundle between the check and the unpacking. */
  self = CreateFileW(self_path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
  if (self == INVALID_HANDLE_VALUE) {
    TellFailure(L"The installation program cannot read itself.", GetLastError());
    return kExitCannotRun;
  }
  if (!FindPayload(self, &layout) || !PayloadIntact(self, &layout)) {
    CloseHandle(self);
    TellDamaged();
    return kExitDamaged;
  }
  unpacked = CreatePrivateFolder();
  n = GetLastError();
  release_context(provider, 0);
  if (!unpacked) {
    CloseHandle(self);
    SetLastError(n);
    TellFailure(L"The installation program cannot make its folder in the temporary folder.", GetLastError());
    return kExitCannotRun;
  }
  setup_path[0] = package_path[0] = 0;
  unpacked = Append(setup_path, MAX_PATH + 48, folder) && Append(setup_path, MAX_PATH + 48, L"Setup.exe") &&
             Append(package_path, MAX_PATH + 48, folder) && Append(package_path, MAX_PATH + 48, L"Setup.pkg");
  if (!unpacked) SetLastError(ERROR_FILENAME_EXCED_RANGE);
  unpacked = unpacked && WritePart(self, layout.setup_at, layout.setup_size, setup_path) &&
             WritePart(self, layout.package_at, layout.package_size, package_path);
  n = GetLastError();
  CloseHandle(self);
  if (!unpacked) {
    RemovePrivateFolder();
    TellFailure(L"The installation program cannot be unpacked into the temporary folder.", n);
    return kExitCannotRun;
  }

  command_line[0] = 0;
  Append(command_line, sizeof command_line / sizeof *command_line, L"\"");
  Append(command_line, sizeof command_line / sizeof *command_line, setup_path);
  Append(command_line, sizeof command_line / sizeof *command_line, L"\" \"");
  Append(command_line, sizeof command_line / sizeof *command_line, package_path);
  Append(command_line, sizeof command_line / sizeof *command_line, L"\"");
  memset(&startup, 0, sizeof startup);
  startup.cb = sizeof startup;
  if (CreateProcessW(setup_path, command_line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process)) {
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    if (!GetExitCodeProcess(process.hProcess, &exit_code)) exit_code = kExitCannotRun;
    CloseHandle(process.hProcess);
  } else {
    TellFailure(L"The installation program cannot start Setup.exe.", GetLastError());
  }
  RemovePrivateFolder();
  return (int)exit_code;
}

void Start(void) { ExitProcess((UINT)Run()); }
