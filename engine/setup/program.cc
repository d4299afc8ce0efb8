#include "engine/setup/program.h"

#include <windows.h>

#include <memory>
#include <optional>

#include "core/setup/command_line.h"
#include "core/util/exceptions.h"
#include "engine/files/win32_files.h"
#include "engine/install/shell_link.h"
#include "engine/wizard/form_setup.h"
#include "ui/application.h"
#include "ui/program_file.h"

namespace vantrell {
namespace {

std::string ModuleName() {
  const std::string path = ProgramPath();
  return path.substr(path.find_last_of('\\') + 1);
}

// An error that escaped the preparation: the box names the error's class and gives its message.
void ShowUnhandledError(const Exception& error) {
  std::string text = "Exception " + std::string(error.ClassName()) + " in module " + ModuleName() + ".\r\n" +
                     ExceptionMessageText(error.what());
  MessageBoxA(nullptr, text.c_str(), "Application Error", MB_ICONERROR | MB_TASKMODAL);
}

}  // namespace

int RunSetup(const std::string& command_line) {
  const ComInitialization com;  // shell links are saved through COM; it stays up for the whole run
  std::vector<std::string> parameters = ParseParameters(command_line);
  if (parameters.size() != 1 || !IsExistingFile(parameters[0])) {
    MessageBoxA(nullptr, kRefusalText, kRefusalCaption, MB_ICONERROR);
    return 0;
  }

  // Errors while the application and the main window are built go to the same error box as
  // every other error; nothing of the wizard exists yet to go on with.
  std::optional<TApplication> application_object;
  std::unique_ptr<TFormSetup> form;
  try {
    application_object.emplace();
    form = std::make_unique<TFormSetup>(*application_object, parameters[0]);
  } catch (const std::exception&) {
    TApplication::HandleCurrentException();
    return 1;
  }
  TApplication& application = *application_object;
  application.SetMainForm(*form);
  form->OnDestroy = [&form] { form->FormDestroy(); };

  try {
    form->FormCreate();
  } catch (const std::exception&) {
    // Nothing of the wizard can work without the header: report and end here.
    WithCurrentException([&](const Exception& error) { application.ShowException(error); });
    form->Destroy();
    return 1;
  }
  // Hidden until the preparation shows it, when the package asks for a background.
  form->CreateBackgroundWindow();

  // The show handler runs as the window first becomes visible; the form reports its errors.
  form->OnShow = [&form, shown = false]() mutable {
    if (shown) return;
    shown = true;
    form->FormShow();
  };
  form->Show();
  form->Repaint();

  if (form->CanInstall) {
    try {
      form->Prepare();
    } catch (const std::exception&) {
      WithCurrentException(ShowUnhandledError);
      form->Destroy();
      return 1;
    }
  }

  application.Run();
  return 0;
}

}  // namespace vantrell
