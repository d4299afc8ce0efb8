// The notice of an earlier installation on the main page: which release was installed before,
// and a default button that moves away from installing when that one is not older.
#include "core/package/message_ids.h"
#include "engine/wizard/form_setup.h"

namespace vantrell {
namespace {

constexpr int kNoticeLeft = 7;

void AppendHint(TControl& control, const std::string& text) { control.SetHint(control.Hint() + " " + text); }

}  // namespace

void TFormSetup::ShowPreviousNotice(const std::string& title, int32_t previous_date) {
  const MessageTable& m = Messages;
  AddPreviousNotice(m.Format(msg::kPreviousFound, {title}));
  if (Header.ReleaseDate > previous_date) {
    AddPreviousNotice(m.Get(msg::kPreviousOlder1));
    AddPreviousNotice(m.Get(msg::kPreviousOlder2));
    AppendHint(BtnInstall, m.Get(msg::kPreviousOlder2));
    AppendHint(BtnComponents, m.Get(msg::kUpdateHint));
  } else if (Header.ReleaseDate == previous_date) {
    AddPreviousNotice(m.Get(msg::kPreviousSame1));
    AddPreviousNotice(m.Get(msg::kPreviousSame2));
    AddPreviousNotice(m.Get(msg::kUpdateHint));
    AppendHint(BtnComponents, m.Get(msg::kUpdateHint));
    BtnInstall.SetDefault(false);
    BtnComponents.SetDefault(true);
    BtnComponents.SetFocus();
  } else {
    AddPreviousNotice(m.Get(msg::kPreviousNewer1));
    AddPreviousNotice(m.Get(msg::kPreviousNewer2));
    BtnInstall.SetDefault(false);
    BtnExit.SetDefault(true);
    BtnExit.SetFocus();
  }
}

void TFormSetup::AddPreviousNotice(const std::string& text) {
  // The notice takes the place where the progress rows will be, 7 pixels higher.
  const int top = PreviousInstallLabels.empty()
                      ? LabelIdentity.Top() - 7
                      : PreviousInstallLabels.back()->Top() + PreviousInstallLabels.back()->Height();
  auto label = std::make_unique<TLabel>(*this);
  label->SetLeft(kNoticeLeft);
  label->SetTop(top);
  label->SetTransparent(true);
  label->SetCaption(text);
  PreviousInstallLabels.push_back(std::move(label));
}

}  // namespace vantrell
