/*
 * Opens each dialog over the application's active window and hands the user's answer back to the
 * caller. The two runners let PageBinder build the fields from the logic's controls and then block
 * in exec. They return true just when the dialog was accepted, and the logic's OnOK runs on that
 * path alone. The folder browser keeps the same contract with a path, which stays as it was on
 * cancel.
 */
#include "QVNXAdmin/pages/qt_page_dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include "QVNXAdmin/pages/page_binder.h"

namespace qvnxadmin {

namespace {

// Null when no window of the application is active; the dialog then opens without a parent.
QWidget* ActiveWindow() { return QApplication::activeWindow(); }

}  // namespace

bool QtModemDialogRunner::Run(ModemDialogLogic& logic) {
  // The wait cursor covers Init alone; left set, it would stay over the open dialog.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  logic.Init();
  QApplication::restoreOverrideCursor();
  QDialog dialog(ActiveWindow());
  dialog.setWindowTitle("Modem Configuration");
  auto* layout = new QVBoxLayout(&dialog);
  // OK, Cancel and Help are controls of the dialog's logic (OK starts disabled).
  auto sink = [&dialog, &logic](int id, ControlEvent event) {
    // OnOK comes before accept, so the logic has its result by the time Run returns.
    if (id == IDC_MODEM_OK && event == ControlEvent::kClicked) {
      logic.OnOK();
      dialog.accept();
    } else if (id == IDC_MODEM_CANCEL && event == ControlEvent::kClicked) {
      dialog.reject();
    } else {
      logic.OnControlEvent(id, event);
    }
  };
  BinderOptions options;
  options.filters[IDC_MODEM_INIT] = [](const std::string&, const std::string& typed) {
    std::string kept = typed;
    // Drops each tilde wherever it stands: "~ATZ~" becomes "ATZ".
    kept.erase(std::remove(kept.begin(), kept.end(), '~'), kept.end());
    return kept;
  };
  layout->addWidget(new PageBinder(logic.controls(), sink, options, &dialog));
  return dialog.exec() == QDialog::Accepted;
}

bool QtEditAddressingRunner::Run(EditAddressingLogic& logic) {
  QDialog dialog(ActiveWindow());
  dialog.setWindowTitle("Edit Addressing");
  auto* layout = new QVBoxLayout(&dialog);
  BinderOptions options;
  options.styles[IDC_EA_COST] = FieldStyle::kDigits;
  options.filters[IDC_EA_ADDRESS] = [](const std::string&, const std::string& typed) { return FilterAddress(typed); };
  // No event sink is passed, as OK and Cancel come from the button box below.
  layout->addWidget(new PageBinder(logic.controls(), nullptr, options, &dialog));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("1");
  buttons->button(QDialogButtonBox::Cancel)->setObjectName("2");
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return false;
  logic.OnOK();
  return true;
}

bool QtFolderBrowser::BrowseForFolder(const std::string& title, std::string& path) {
  QString dir = QFileDialog::getExistingDirectory(ActiveWindow(), ToQ(title));
  if (dir.isEmpty()) return false;
  path = FromQ(dir);
  return true;
}

}  // namespace qvnxadmin
