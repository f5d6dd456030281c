/*
 * Maps a Windows style word to a modal QMessageBox and the pressed button back to its ID code.
 * Texts cross from Windows-1252 to Unicode through UTF-8, and OwnerWindow picks the parent window
 * just before the box is built.
 */
#include "platform/console/qt/qt_prompter.h"

#include <QMessageBox>

#include "platform/base/cp1252.h"
#include "platform/console/mmc.h"
#include "platform/console/qt/window_owner.h"

namespace qvnx::console {

QString ToQString(const std::string& ansi) { return QString::fromStdString(base::AnsiToUtf8(ansi)); }

std::string FromQString(const QString& text) { return base::Utf8ToAnsi(text.toStdString()); }

int QtPrompter::Show(const std::string& caption, const std::string& text, uint32_t style) {
  QWidget* owner = OwnerWindow(parent_);
  // Built before the box so that it notes the focus while the owner still has it; destroyed after
  // the box, so the focus returns once the box is gone.
  const KeyboardReturn back(owner);
  QMessageBox box(owner);
  box.setWindowTitle(ToQString(caption));
  box.setText(ToQString(text));
  // Bits 4 to 7 carry the icon and the low four bits the buttons: 0x34 gives a warning icon with
  // Yes and No.
  switch (style & 0xF0) {
    case MB_ICONERROR: box.setIcon(QMessageBox::Critical); break;
    case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case MB_ICONINFORMATION: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (style & 0xF) {
    case MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MB_ABORTRETRYIGNORE:
      box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
      break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  switch (box.exec()) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    default: return IDOK;
  }
}

}  // namespace qvnx::console
