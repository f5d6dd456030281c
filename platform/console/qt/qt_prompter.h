#pragma once
// The program's prompter: every box of the console and the snap-ins as a modal QMessageBox with the
// caption, the text (Windows-1252, shown as Unicode), the icon and the buttons of its style. The box
// belongs to the window it was raised from (a sheet, a dialog; the main window, given here, when none
// is active), and when it closes the keyboard is back where it was in that window.

#include <QWidget>

#include "platform/console/qt/window_owner.h"
#include "platform/console/runtime/console_runtime.h"

namespace qvnx::console {

class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent) : parent_(parent) { TrackWindowActivation(); }
  int Show(const std::string& caption, const std::string& text, uint32_t style) override;

 private:
  QWidget* parent_;
};

// Windows-1252 text as a QString, and back.
QString ToQString(const std::string& ansi);
std::string FromQString(const QString& text);

}  // namespace qvnx::console
