// gwinstall: installs or uninstalls the Exchange connector through the setup library, with the wizard
// pages on a display or from its options without one (install_options.h).

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>

#include <atomic>
#include <cstdio>

#include "GwInstall/gwinstall.h"
#include "GwInstall/installer/headless_prompter.h"
#include "GwInstall/installer/install_options.h"
#include "GwInstall/installer/wizard.h"
#include "platform/console/host/qt_prompter.h"

namespace {

using namespace gwinstall;

// The right Shift key as the window sees it (X11 key code 62).
std::atomic<bool> g_right_shift{false};

class RightShiftWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (key->key() == Qt::Key_Shift && key->nativeScanCode() == 62) {
        g_right_shift = event->type() == QEvent::KeyPress;
      }
    }
    return QObject::eventFilter(watched, event);
  }
};

int RightShiftHeld() { return g_right_shift ? 1 : 0; }

int Headless(InstallOptions& options) {
  HeadlessPrompter prompter(options.answers);
  qvnx::console::Prompter* previous = qvnx::console::SetPrompter(&prompter);
  int status = 0;
  std::string error;
  if (options.uninstall) {
    status = RunUninstall() ? 0 : 2;
  } else {
    CompleteChoices(options.choices);
    if (!RunInstall(options.choices, error)) {
      std::fprintf(stderr, "gwinstall: %s\n", error.c_str());
      status = 1;
    }
  }
  qvnx::console::SetPrompter(previous);
  return status;
}

int Windowed(int argc, char** argv, InstallOptions& options) {
  QApplication app(argc, argv);
  RightShiftWatch watch;
  app.installEventFilter(&watch);
  GwSetRightShiftProbe(RightShiftHeld);
  qvnx::console::QtPrompter prompter(nullptr);
  qvnx::console::Prompter* previous = qvnx::console::SetPrompter(&prompter);
  int status = 0;
  if (options.uninstall) {
    status = RunUninstall() ? 0 : 2;
  } else {
    CompleteChoices(options.choices);
    WizardModel model(WizardSources{}, options.choices);
    InstallWizard wizard(model);
    std::string error;
    if (wizard.exec() != QDialog::Accepted) {
      status = 2;
    } else if (!RunInstall(model.choices(), error)) {
      QMessageBox::critical(nullptr, "Quorvane/ex Setup", qvnx::console::ToQString("Setup failed: " + error));
      status = 1;
    }
  }
  qvnx::console::SetPrompter(previous);
  GwSetRightShiftProbe(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  InstallOptions options;
  std::string error;
  if (!ParseInstallOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "gwinstall: %s\n%s", error.c_str(), InstallUsage());
    return 1;
  }
  if (options.help) {
    std::fputs(InstallUsage(), stdout);
    return 0;
  }
  return options.headless ? Headless(options) : Windowed(argc, argv, options);
}
