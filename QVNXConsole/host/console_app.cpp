/*
 * Runs the console from its arguments to its exit status. It either prints the extension list and
 * ends, or builds a window on a ConsoleCore and runs the Qt event loop. Process-wide hooks for
 * prompts, dialogs and key state serve the window during the loop and are taken back before the
 * core shuts down.
 */
#include "QVNXConsole/host/console_app.h"

#include <iostream>
#include <string>

#include <QApplication>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTimer>

#include "QVNXConsole/core/console_core.h"
#include "QVNXConsole/core/host_nodes.h"
#include "QVNXConsole/host/console_window.h"
#include "QVNXConsole/host/qt_dialog.h"
#include "QVNXConsole/core/extension_manager.h"
#include "platform/console/qt/qt_prompter.h"

Q_LOGGING_CATEGORY(lcExtensions, "qvnx.console.extensions", QtWarningMsg)

namespace qvnx::console {

int RunConsole(int argc, char** argv) {
  std::string show_path;
  std::string screenshot;
  bool list = false;
  // An option whose value is missing, such as --show as the last argument, falls through to the
  // usage text. -platform is left for QApplication, and its value passes unnoticed because it has
  // no leading dash.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--list-extensions") {
      list = true;
    } else if (a == "--show" && i + 1 < argc) {
      show_path = argv[++i];
    } else if (a == "--screenshot" && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (a.rfind("-", 0) == 0 && a != "-platform") {
      std::cerr << "usage: qvnx-console [--list-extensions] [--show PATH] [--screenshot FILE]\n";
      return 1;
    }
  }
  ExtensionManager extensions([](const std::string& message) { qCInfo(lcExtensions) << message.c_str(); });
  // Listing ends before QApplication is made, so it needs no display.
  if (list) {
    std::cout << ListExtensions(extensions, {CLSID_ExchangeSystemManager, CLSID_DirectoryAdministration});
    return 0;
  }
  QApplication app(argc, argv);
  int status = 0;
  {
    // The window and the core live in this inner block so that they are gone before UnloadUnused
    // looks for libraries no longer in use.
    ConsoleCore core(extensions);
    ConsoleWindow window(core);
    QtPrompter prompter(&window);
    Prompter* previous = SetPrompter(&prompter);
    SetDialogRunner([&window](DialogBase& dialog) { return RunQtDialog(dialog, &window); });
    // Qt does not tell the left Shift key from the right one: either counts as both.
    SetKeyStateSource([](int key) {
      const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
      if (key == VK_SHIFT || key == VK_LSHIFT || key == VK_RSHIFT) return held.testFlag(Qt::ShiftModifier);
      return key == VK_CONTROL && held.testFlag(Qt::ControlModifier);
    });
    core.AddRoots();
    window.show();
    if (!show_path.empty() && !window.ShowPath(show_path)) {
      std::cerr << "qvnx-console: no item " << show_path << "\n";
    }
    if (!screenshot.empty()) {
      // The delay gives the event loop time to lay out and paint the window before it is grabbed.
      QTimer::singleShot(200, &window, [&] {
        status = window.grab().save(QString::fromStdString(screenshot), "PNG") ? 0 : 1;
        app.quit();
      });
    }
    const int rc = app.exec();
    // A failed screenshot has set 1, which the loop's normal result of 0 must not replace.
    if (status == 0) status = rc;
    // The hooks refer to the prompter and the window, so they are withdrawn while both still
    // exist.
    SetPrompter(previous);
    SetDialogRunner(nullptr);
    SetKeyStateSource(nullptr);
    core.Shutdown();
  }
  extensions.UnloadUnused();
  return status;
}

}  // namespace qvnx::console
