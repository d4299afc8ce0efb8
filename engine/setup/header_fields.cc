// The header fields as the main window reads them when it is first shown: the header line with
// its links, the caption and the buttons, the header files in the temporary folder, the
// registry value that decides whether the installation is possible, the first special folders
// and the background fields.
#include <windows.h>

#include "core/package/message_ids.h"
#include "core/script/header_fields.h"
#include "core/util/exceptions.h"
#include "engine/files/file_placement.h"
#include "engine/setup/maker_values.h"
#include "engine/wizard/form_setup.h"
#include "ui/program_file.h"

namespace vantrell {
namespace {

constexpr int kHeaderLeft = 7;
constexpr int kHeaderTop = 7;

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

void TFormSetup::ShowIdentityFields() {
  // A header that lacks a field's form feed (or whose date is not a number) is refused before
  // anything is shown, extracted or written.
  HeaderFieldReader reader(HeaderScript);
  Header = ReadHeaderFields(reader, BackgroundEnabled != 0);
  header_pos_ = reader.HeaderPos();

  // The header line: "<start> [publisher] product[ version] <end>", publisher and product as
  // links when they have an address.
  TLabel* intro = AddHeaderLabel(kHeaderLeft, kHeaderTop, Messages.Get(msg::kHeaderLineStart) + " ");
  int left = RightOf(*intro);
  if (!Header.PublisherName.empty()) {
    TLabel* publisher = Header.PublisherUrl.empty()
                            ? AddHeaderLabel(left, kHeaderTop, Header.PublisherName)
                            : AddHeaderLink(left, kHeaderTop, Header.PublisherName, Header.PublisherUrl);
    left = RightOf(*publisher) + BlankWidth(FontHandle());
  }
  std::string product = Header.ProductName;
  if (!Header.ProductVersion.empty()) product += " " + Header.ProductVersion;
  TLabel* product_label = Header.ProductUrl.empty() ? AddHeaderLabel(left, kHeaderTop, product)
                                                    : AddHeaderLink(left, kHeaderTop, product, Header.ProductUrl);
  TLabel* outro = AddHeaderLabel(RightOf(*product_label), kHeaderTop, " " + Messages.Get(msg::kHeaderLineEnd));

  const std::string title = ProductTitle();
  std::string caption = Messages.Format(msg::kCaption, {title});
  SetCaption(caption);
  application_.SetTitle(caption);

  TLabel* date = AddHeaderLabel(kHeaderLeft, BottomOf(*outro),
                                vantrell::Format(Messages.Get(msg::kReleaseDate) + " ", {LongDateText(Header.ReleaseDate)}));
  TLabel* info = AddHeaderLabel(kHeaderLeft, BottomOf(*date), Header.InfoLine);

  BtnInstall.SetCaption(Messages.Get(msg::kInstallCaption));
  BtnInstall.SetHint(Messages.Format(msg::kInstallHint, {title}));
  BtnReadme.SetCaption(Messages.Get(msg::kReadmeCaption));
  BtnReadme.SetHint(Messages.Get(msg::kReadmeHint));
  BtnComponents.SetCaption(Messages.Get(msg::kComponentsCaption));
  BtnComponents.SetHint(Messages.Get(msg::kComponentsHint));
  BtnAdvanced.SetCaption(Messages.Get(msg::kAdvancedCaption));
  BtnAdvanced.SetHint(Messages.Get(msg::kAdvancedHint));
  BtnExit.SetCaption(Messages.Get(msg::kExitCaption));
  BtnExit.SetHint(Messages.Get(msg::kExitHint));
  BtnAbort.SetHint(Messages.Get(msg::kExitHint));

  ExtractHeaderFiles();

  // The engine's registry value decides whether this user may install at all.
  CanInstall = WriteSetupValue(ProgramPath());
  if (!CanInstall) {
    BtnInstall.SetEnabled(false);
    BtnComponents.SetEnabled(false);
    BtnAdvanced.SetEnabled(false);
    TLabel* not_allowed = AddHeaderLabel(kHeaderLeft, BottomOf(*info) + 14, Messages.Get(msg::kCannotInstall1));
    AddHeaderLabel(kHeaderLeft, BottomOf(*not_allowed), Messages.Get(msg::kCannotInstall2));
  }
}

// The header files before the background picture, in the order their blocks follow in the package.
void TFormSetup::ExtractHeaderFiles() {
  for (size_t i = kIconFile; i < kBackgroundFile; ++i) {
    const auto file = static_cast<HeaderFile>(i);
    if (HeaderFileField(Header, file).empty()) continue;
    ExtractHeaderFile(file);
    if (file == kIconFile) LoadHeaderIcon();
  }
  if (Header.ReadmeFile.empty()) BtnReadme.SetEnabled(false);
}

void TFormSetup::ExtractHeaderFile(HeaderFile file) {
  TempCopy copy = ExtractToTemp(package_, TempFolder, HeaderFileField(Header, file));
  HeaderFiles[file].TempName = copy.TempName;
  HeaderFiles[file].TempPath = copy.TempPath;
}

void TFormSetup::LoadHeaderIcon() {
  const std::string& path = HeaderFiles[kIconFile].TempPath;
  icon_.Reset(LoadIconFile(path, 32));
  if (!icon_.Get()) {
    throw EInOutError("The icon " + path + " of the setup package cannot be shown (error " +
                      std::to_string(GetLastError()) + ")");
  }
  ImageIconTop.SetIcon(icon_.Get());
  ImageIconBottom.SetIcon(icon_.Get());
  small_icon_.Reset(LoadIconFile(path, GetSystemMetrics(SM_CXSMICON)));
  SendMessageA(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_.Get()));
  SendMessageA(Handle(), WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(small_icon_.Get() ? small_icon_.Get() : icon_.Get()));
}

void TFormSetup::AddFolderFields() {
  Folders.Special = SpecialFolders();
  AddBuiltInFolders(Folders.Special, Messages, Header.AppFolder, Header.AppCommonFolder, Header.AppMenuFolder);
}

void TFormSetup::ApplyBackgroundFields() {
  if (!Header.BackgroundFile.empty()) ExtractHeaderFile(kBackgroundFile);
  ApplyBackgroundSettings();
}

}  // namespace vantrell
