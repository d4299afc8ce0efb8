// The wizard's side of the background window: made at start-up, filled from the header when
// the package asks for it, shown by the preparation behind the wizard.
#include "engine/wizard/form_setup.h"

namespace vantrell {

void TFormSetup::CreateBackgroundWindow() {
  if (!FormBackground) FormBackground = std::make_unique<TFormBackground>();
}

void TFormSetup::ApplyBackgroundSettings() {
  CreateBackgroundWindow();
  FormBackground->ApplyBackgroundSettings(ReadBackgroundLook(BackgroundSettings),
                                          HeaderFiles[kBackgroundFile].TempPath, Header.TopText, Header.BottomText);
}

// Shows the full-screen background window behind the wizard (BackgroundEnabled is set).
void TFormSetup::ShowBackgroundWindow() {
  CreateBackgroundWindow();
  FormBackground->Show();
  // Right behind the wizard, which keeps the focus.
  SetWindowPos(FormBackground->Handle(), Handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetForegroundWindow(Handle());
  SetActiveWindow(Handle());
}

}  // namespace vantrell
