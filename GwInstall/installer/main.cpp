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
#include "GwInstall/installer/install_report.h"
#include "GwInstall/installer/uninstall_flow.h"
#include "GwInstall/installer/wizard.h"
#include "platform/console/qt/qt_prompter.h"
#include "platform/base/root.h"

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

// The closing report: what went wrong, what was left out, and what is installed now.
std::string Report(const InstallOutcome& out, bool done) {
  std::string text = done ? "Quorvane/ex was installed.\n" : "Setup failed: " + out.error + "\n";
  if (!out.restore.empty()) text += out.restore + "\n";
  for (const std::string& w : out.warnings) text += "Warning: " + w + "\n";
  for (const std::string& line : DescribeInstallation(out.choices)) text += "  " + line + "\n";
  return text;
}

// The uninstall's report: what it removed and what it left. Exit status 0 when everything the
// uninstall removes is gone, 2 when cancelled, 1 otherwise.
int Uninstall(std::string& text) {
  UninstallOutcome out;
  const bool done = RunUninstall(out);
  if (out.cancelled) {
    text = "The uninstall was cancelled: nothing was removed.\n";
    return 2;
  }
  text = done ? "Quorvane/ex was uninstalled.\n" : "Uninstall failed: " + out.error + "\n";
  for (const std::string& line : out.lines) text += "  " + line + "\n";
  return done ? 0 : 1;
}

// gwinstall --restore FILE: puts the saved connector back and says what is installed then.
int Restore(const InstallOptions& options) {
  std::string error;
  const bool done = RunRestore(options.restore, error);
  std::string text = done ? "The saved connector was put back.\n" : "Restore failed: " + error + "\n";
  for (const std::string& line : DescribeInstallation(options.choices)) text += "  " + line + "\n";
  std::fputs(text.c_str(), done ? stdout : stderr);
  return done ? 0 : 1;
}

int Headless(InstallOptions& options) {
  HeadlessPrompter prompter(options.answers);
  qvnx::console::Prompter* previous = qvnx::console::SetPrompter(&prompter);
  int status = 0;
  if (options.uninstall) {
    std::string text;
    status = Uninstall(text);
    std::fputs(text.c_str(), status == 0 ? stdout : stderr);
  } else {
    CompleteChoices(options.choices);
    InstallOutcome out;
    const bool done = RunInstall(options.choices, out);
    std::fputs(Report(out, done).c_str(), done ? stdout : stderr);
    status = done ? 0 : 1;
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
    std::string text;
    status = Uninstall(text);
    if (status == 0) {
      QMessageBox::information(nullptr, "Quorvane/ex Setup", qvnx::console::ToQString(text));
    } else if (status == 1) {
      QMessageBox::critical(nullptr, "Quorvane/ex Setup", qvnx::console::ToQString(text));
    }
  } else {
    CompleteChoices(options.choices);
    // The parameters page offers the installed connector's address type, so that a reinstall keeps it.
    if (options.choices.address_type.empty()) {
      const std::string installed = ReadInstalledState({}).address_type;
      options.choices.address_type = installed.empty() ? "PAGE" : installed;
    }
    WizardModel model(WizardSources{}, options.choices);
    InstallWizard wizard(model);
    if (wizard.exec() != QDialog::Accepted) {
      status = 2;
    } else {
      InstallOutcome out;
      const bool done = RunInstall(model.choices(), out);
      const QString text = qvnx::console::ToQString(Report(out, done));
      if (done) {
        QMessageBox::information(nullptr, "Quorvane/ex Setup", text);
      } else {
        QMessageBox::critical(nullptr, "Quorvane/ex Setup", text);
        status = 1;
      }
    }
  }
  qvnx::console::SetPrompter(previous);
  GwSetRightShiftProbe(nullptr);
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  qvnx::base::ProtectCreatedFiles();
  InstallOptions options;
  std::string error;
  if (!ParseInstallOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
    std::fprintf(stderr, "gwinstall: %s\n%s", error.c_str(), InstallUsage().c_str());
    return 1;
  }
  if (options.help) {
    std::fputs(InstallUsage().c_str(), stdout);
    return 0;
  }
  if (!options.restore.empty()) return Restore(options);
  return options.headless ? Headless(options) : Windowed(argc, argv, options);
}
