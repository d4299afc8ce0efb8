// The header fields as the main window reads them when it is first shown: the header line with
// its links, the caption and the buttons, the header files in the temporary folder, the
// registry value that decides whether the installation is possible, the first special folders
// and the background fields.
#include <windows.h>

#include "core/script/header_fields.h"
#include "core/util/exceptions.h"
#include "engine/files/file_placement.h"
#include "engine/setup/form_setup.h"

namespace vantrell {
namespace {

constexpr int kHeaderLeft = 7;
constexpr int kHeaderTop = 7;

std::string OwnPath() {
  char path[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path - 1);
  return std::string(path, n);
}

int BlankWidth(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size = {};
  GetTextExtentPoint32A(dc, " ", 1, &size);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return size.cx;
}

int RightOf(const TControl& control) { return control.Left() + control.Width(); }
int BottomOf(const TControl& control) { return control.Top() + control.Height(); }

HICON LoadIconFile(const std::string& path, int size) {
  return static_cast<HICON>(LoadImageA(nullptr, path.c_str(), IMAGE_ICON, size, size, LR_LOADFROMFILE));
}

}  // namespace

std::string LongDateText(int32_t day_number) {
  CalendarDate date = DateFromDayNumber(day_number);
  SYSTEMTIME time = {};
  time.wYear = static_cast<WORD>(date.Year);
  time.wMonth = static_cast<WORD>(date.Month);
  time.wDay = static_cast<WORD>(date.Day);
  // Day 0 was a Saturday (6 counted from Sunday).
  time.wDayOfWeek = static_cast<WORD>(((int64_t{day_number} + 6) % 7 + 7) % 7);
  char text[256] = {};
  // The system's calendar starts in 1601; days outside it are written as numbers.
  if (date.Year >= 1601 && date.Year <= 9999 &&
      GetDateFormatA(LOCALE_USER_DEFAULT, DATE_LONGDATE, &time, nullptr, text, sizeof text) > 0) {
    return text;
  }
  char fallback[64];
  wsprintfA(fallback, "%d-%02d-%02d", date.Year, date.Month, date.Day);
  return fallback;
}

std::string TFormSetup::ReadField() {
  if (!header_reader_) header_reader_.emplace(HeaderScript);
  return header_reader_->ReadField();
}

size_t TFormSetup::HeaderPos() const { return header_reader_ ? header_reader_->HeaderPos() : 0; }

TLabel* TFormSetup::AddHeaderLabel(int left, int top, const std::string& text) {
  auto label = std::make_unique<TLabel>(*this);
  label->SetLeft(left);
  label->SetTop(top);
  label->SetTransparent(true);
  label->SetCaption(text);
  HeaderLabels.push_back(std::move(label));
  return HeaderLabels.back().get();
}

TURLLabel* TFormSetup::AddHeaderLink(int left, int top, const std::string& text,
                                     const std::string& address) {
  auto link = std::make_unique<TURLLabel>(*this);
  link->SetLeft(left);
  link->SetTop(top);
  link->SetTransparent(true);
  link->SetCaption(text);
  link->SetURL(address);
  link->SetHint(text + "\r" + address);
  link->SetFontName(Font().Name());  // blue and underlined still
  TURLLabel* result = link.get();
  HeaderLabels.push_back(std::move(link));
  return result;
}

void TFormSetup::ReadIdentityFields() {
  // A header that lacks a field's form feed (or whose date is not a number) is refused before
  // anything is shown, extracted or written.
  ParseHeaderScript(HeaderScript, BackgroundEnabled != 0);

  // 1. and 2.
  header_reader_.emplace(HeaderScript);
  PublisherName = ReadField();
  PublisherUrl = ReadField();
  ProductName = ReadField();
  ProductUrl = ReadField();
  ProductVersion = ReadField();
  ReleaseDate = ParseDecimalInteger(ReadField());
  HeaderFields identity;
  identity.PublisherName = PublisherName;
  identity.PublisherUrl = PublisherUrl;
  identity.ProductName = ProductName;
  identity.ProductVersion = ProductVersion;
  PublisherText = vantrell::PublisherText(identity);

  // 3. The header line: "<message 1> [publisher] product[ version] <message 2>".
  TLabel* intro = AddHeaderLabel(kHeaderLeft, kHeaderTop, Messages.Get(1) + " ");
  int left = RightOf(*intro);
  if (!PublisherName.empty()) {
    TLabel* publisher = PublisherUrl.empty()
                            ? AddHeaderLabel(left, kHeaderTop, PublisherName)
                            : AddHeaderLink(left, kHeaderTop, PublisherName, PublisherUrl);
    left = RightOf(*publisher) + BlankWidth(FontHandle());
  }
  ProductTitle = ProductName;
  if (!ProductVersion.empty()) ProductTitle += " " + ProductVersion;
  TLabel* product = ProductUrl.empty() ? AddHeaderLabel(left, kHeaderTop, ProductTitle)
                                       : AddHeaderLink(left, kHeaderTop, ProductTitle, ProductUrl);
  TLabel* outro = AddHeaderLabel(RightOf(*product), kHeaderTop, " " + Messages.Get(2));

  // 4. and 5.
  if (!PublisherName.empty()) ProductTitle = PublisherName + " " + ProductTitle;
  std::string caption = Messages.Format(0, {ProductTitle});
  SetCaption(caption);
  application_.SetTitle(caption);

  // 6. and 7.
  TLabel* date = AddHeaderLabel(kHeaderLeft, BottomOf(*outro),
                                vantrell::Format(Messages.Get(3) + " ", {LongDateText(ReleaseDate)}));
  InfoLine = ReadField();
  TLabel* info = AddHeaderLabel(kHeaderLeft, BottomOf(*date), InfoLine);

  // 8.
  BtnInstall.SetCaption(Messages.Get(4));
  BtnInstall.SetHint(Messages.Format(5, {ProductTitle}));
  BtnReadme.SetCaption(Messages.Get(6));
  BtnReadme.SetHint(Messages.Get(7));
  BtnComponents.SetCaption(Messages.Get(8));
  BtnComponents.SetHint(Messages.Get(9));
  BtnAdvanced.SetCaption(Messages.Get(10));
  BtnAdvanced.SetHint(Messages.Get(11));
  BtnExit.SetCaption(Messages.Get(12));
  BtnExit.SetHint(Messages.Get(13));
  BtnAbort.SetHint(Messages.Get(13));

  // 9. to 12. The header files, in the order their blocks follow in the package.
  std::string icon_file = ReadField();
  if (!icon_file.empty()) {
    ExtractHeaderFile(icon_file, IconTempName, IconTempPath);
    LoadHeaderIcon();
  }
  std::string readme_file = ReadField();
  if (!readme_file.empty()) {
    ExtractHeaderFile(readme_file, ReadmeTempName, ReadmeTempPath);
  } else {
    BtnReadme.SetEnabled(false);
  }
  std::string license_file = ReadField();
  if (!license_file.empty()) ExtractHeaderFile(license_file, LicenseTempName, LicenseTempPath);
  std::string library_file = ReadField();
  if (!library_file.empty()) ExtractHeaderFile(library_file, LibraryTempName, LibraryTempPath);

  // 13. and 14.
  CanInstall = WriteSetupValue();
  if (!CanInstall) {
    BtnInstall.SetEnabled(false);
    BtnComponents.SetEnabled(false);
    BtnAdvanced.SetEnabled(false);
    TLabel* not_allowed = AddHeaderLabel(kHeaderLeft, BottomOf(*info) + 14, Messages.Get(14));
    AddHeaderLabel(kHeaderLeft, BottomOf(*not_allowed), Messages.Get(15));
  }
}

void TFormSetup::ExtractHeaderFile(const std::string& file_name, std::string& temp_name,
                                   std::string& temp_path) {
  TempCopy copy = ExtractToTemp(package_, TempFolder, file_name);
  temp_name = copy.TempName;
  temp_path = copy.TempPath;
}

void TFormSetup::LoadHeaderIcon() {
  icon_.Reset(LoadIconFile(IconTempPath, 32));
  if (!icon_.Get()) {
    throw EInOutError("The icon " + IconTempPath + " of the setup package cannot be shown (error " +
                      std::to_string(GetLastError()) + ")");
  }
  ImageIconTop.SetIcon(icon_.Get());
  ImageIconBottom.SetIcon(icon_.Get());
  small_icon_.Reset(LoadIconFile(IconTempPath, GetSystemMetrics(SM_CXSMICON)));
  SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
  SendMessageA(Handle(), WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(small_icon_.Get() ? small_icon_.Get() : icon_.Get()));
}

bool TFormSetup::WriteSetupValue() {
  HKEY key = nullptr;
  // KEY_READ | KEY_CREATE_SUB_KEY | KEY_SET_VALUE
  constexpr REGSAM kAccess = 0x2001F;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, kSetupValueKey, 0, nullptr, 0, kAccess, nullptr, &key,
                      nullptr) != ERROR_SUCCESS) {
    return false;
  }
  std::string path = OwnPath();
  LONG result = RegSetValueExA(key, "Setup", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                               static_cast<DWORD>(path.size() + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

void TFormSetup::ReadFolderFields() {
  SpecialFolders = vantrell::SpecialFolders();
  std::string app_folder = ReadField();
  std::string app_common_folder = ReadField();
  std::string app_menu_folder = ReadField();
  AddBuiltInFolders(SpecialFolders, Messages, app_folder, app_common_folder, app_menu_folder);
}

void TFormSetup::ReadBackgroundFields() {
  std::string picture = ReadField();
  if (!picture.empty()) ExtractHeaderFile(picture, BackgroundTempName, BackgroundTempPath);
  BackgroundTopText = ReadField();
  BackgroundBottomText = ReadField();
  ApplyBackgroundSettings();
}

}  // namespace vantrell
