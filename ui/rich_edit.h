#pragma once
// A rich edit box (RichEdit 2.0): a memo that shows formatted text. Text without formatting is
// shown in the form's font.

#include <string>

#include "ui/edit.h"

namespace vantrell {

class TRichEdit : public TMemo {
 public:
  // Loads the system's rich edit library on first use. Throws Exception when it is missing.
  TRichEdit(TForm& form, int id);

  // Replaces the content with the file: read as rich text first, and when that reports an
  // error, read again from the start as plain text. Throws EInOutError when the file cannot be
  // opened or read either way.
  void LoadFromFile(const std::string& path);
  // Replaces the content with `bytes` in the same way (rich text, else plain text).
  void LoadFromText(const std::string& bytes);
  // Whether the last load took the content as rich text.
  bool LoadedAsRichText() const { return loaded_as_rich_text_; }

 private:
  // Streams `bytes` in with `format` (SF_RTF or SF_TEXT); false when the control reported an
  // error.
  bool StreamIn(const std::string& bytes, UINT format);

  bool loaded_as_rich_text_ = false;
};

}  // namespace vantrell
