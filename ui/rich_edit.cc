#include "ui/rich_edit.h"

#include <richedit.h>

#include "core/util/exceptions.h"
#include "ui/system_library.h"

namespace vantrell {
namespace {

const char* RichEditClass() {
  // From the system folder only: a file of that name beside the program must not load.
  static HMODULE library = LoadSystemLibrary("riched20.dll");
  if (!library) throw Exception("The rich edit library riched20.dll cannot be loaded");
  return RICHEDIT_CLASSA;
}

struct StreamSource {
  const std::string* bytes;
  size_t position;
};

DWORD CALLBACK ReadSource(DWORD_PTR cookie, LPBYTE buffer, LONG wanted, LONG* given) {
  auto* source = reinterpret_cast<StreamSource*>(cookie);
  size_t left = source->bytes->size() - source->position;
  size_t count = left < static_cast<size_t>(wanted) ? left : static_cast<size_t>(wanted);
  source->bytes->copy(reinterpret_cast<char*>(buffer), count, source->position);
  source->position += count;
  *given = static_cast<LONG>(count);
  return 0;
}

}  // namespace

TRichEdit::TRichEdit(TForm& form, int id) : TMemo(form, id, RichEditClass(), 0) {
  if (Handle()) SendMessageA(Handle(), EM_SETEVENTMASK, 0, ENM_CHANGE);
}

bool TRichEdit::StreamIn(const std::string& bytes, UINT format) {
  if (!Handle()) return false;
  StreamSource source = {&bytes, 0};
  EDITSTREAM stream = {};
  stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
  stream.pfnCallback = ReadSource;
  SendMessageA(Handle(), EM_STREAMIN, format, reinterpret_cast<LPARAM>(&stream));
  return stream.dwError == 0;
}

void TRichEdit::LoadFromText(const std::string& bytes) {
  loaded_as_rich_text_ = StreamIn(bytes, SF_RTF);
  if (loaded_as_rich_text_) return;
  if (!StreamIn(bytes, SF_TEXT)) throw EInOutError("The text cannot be shown in the rich edit box");
}

void TRichEdit::LoadFromFile(const std::string& path) {
  // Plain Win32 reads: the C++ file streams would bring their locale machinery into the program.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw EInOutError("Cannot open file \"" + path + "\"");
  std::string content;
  char buffer[65536];
  DWORD read = 0;
  bool ok;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0) content.append(buffer, read);
  CloseHandle(file);
  if (!ok) throw EInOutError("Cannot read file \"" + path + "\"");
  LoadFromText(content);
}

}  // namespace vantrell
