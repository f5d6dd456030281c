// The new-device dialog on screen (offscreen platform): the console's dialog runner builds its widgets
// from the dialog's controls; typing follows the OK rule; OK hands the texts to the dialog. The dialog
// is saved as a screenshot (new-pager-dialog.png in the build tree).

#include "QVNXRecipMgmt/new_pager_dialog.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include "QVNXConsole/host/qt_dialog.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/console_runtime.h"
#include "platform/console/tests/qt_test_env.h"

namespace {

using namespace qvnxrecipmgmt;

// The types are given out of order, so that PAGE as the combo box's first text shows the sorting.
NewPagerLookups Lookups() {
  NewPagerLookups l;
  l.admin_groups = [] { return std::vector<AdminGroupEntry>{{"Org/Group1", "/o=Org/ou=Group1"}}; };
  l.address_types = [] { return std::vector<std::string>{"SMS", "PAGE"}; };
  return l;
}

// Finds the dialog that the runner has on screen, or null if none is visible. The pointer is
// borrowed: the dialog belongs to the runner.
QDialog* OpenDialog() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<QDialog*>(w); d != nullptr && d->isVisible()) return d;
  }
  return nullptr;
}

// Types into the edit whose object name is the control's id. QLineEdit::setText does not emit
// textEdited, which Qt reserves for the user's own typing, so the signal is emitted by hand. A
// failed ASSERT leaves only this function, not its caller.
void Type(QDialog* d, int id, const QString& text) {
  auto* edit = d->findChild<QLineEdit*>(QString::number(id));
  ASSERT_NE(edit, nullptr) << id;
  edit->setText(text);
  emit edit->textEdited(text);
}

TEST(NewPagerDialogWidget, TypingEnablesOkAndOkTakesTheEntries) {
  qvnx::console::testing::App();
  CDlgNewPager dialog("quorvane.test/Pagers", Lookups());
  bool checked = false;
  // RunQtDialog returns only when the dialog has ended, so the checks are queued beforehand; the
  // zero timer fires once the dialog's event loop runs.
  QTimer::singleShot(0, [&] {
    QDialog* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), "New Object - Text Messaging Device");
    // The widgets are found by control id as object name: 1 is IDOK, 1003 the place of creation,
    // 1002 the address types and 1004 the groups.
    auto* ok = d->findChild<QPushButton*>("1");
    auto* create_in = d->findChild<QLabel*>("1003");
    auto* types = d->findChild<QComboBox*>("1002");
    auto* groups = d->findChild<QComboBox*>("1004");
    ASSERT_TRUE(ok && create_in && types && groups);
    EXPECT_EQ(create_in->text(), "quorvane.test/Pagers");
    EXPECT_TRUE(types->isEditable());
    EXPECT_EQ(types->currentText(), "PAGE") << "the first type in sorted order";
    EXPECT_EQ(groups->currentText(), "Org/Group1");
    EXPECT_FALSE(ok->isEnabled());
    Type(d, 1000, "Night Desk");
    EXPECT_FALSE(ok->isEnabled());
    Type(d, 1001, "night");
    EXPECT_TRUE(ok->isEnabled());
    Type(d, 1000, "");
    EXPECT_FALSE(ok->isEnabled()) << "clearing the display name disables OK again";
    Type(d, 1000, "Night Desk");
    types->setEditText("BEEP");
    // Like setText, setEditText does not count as typing, so the signal is emitted on the combo
    // box's inner line edit.
    emit types->lineEdit()->textEdited("BEEP");
    EXPECT_TRUE(ok->isEnabled());
    EXPECT_TRUE(d->grab().save(QString(QVNX_BINARY_ROOT) + "/new-pager-dialog.png", "PNG"));
    // Set after the last check, so that the test can tell a full run of this lambda from one that
    // was left early. The click comes last because it ends the dialog.
    checked = true;
    ok->click();
  });
  EXPECT_EQ(qvnx::console::RunQtDialog(dialog, nullptr), IDOK);
  EXPECT_TRUE(checked);
  EXPECT_EQ(dialog.m_displayName, "Night Desk");
  EXPECT_EQ(dialog.m_alias, "night");
  EXPECT_EQ(dialog.m_addressType, "BEEP");
  EXPECT_EQ(dialog.m_groupDn, "/o=Org/ou=Group1");
}

// The only group is preselected, so an OK would have filled m_groupDn. That it stays empty shows
// that closing the window does not take over the entries.
TEST(NewPagerDialogWidget, ClosingTheWindowCancels) {
  qvnx::console::testing::App();
  CDlgNewPager dialog("", Lookups());
  QTimer::singleShot(0, [&] {
    QDialog* d = OpenDialog();
    ASSERT_NE(d, nullptr);
    Type(d, 1000, "Night Desk");
    d->reject();
  });
  EXPECT_EQ(qvnx::console::RunQtDialog(dialog, nullptr), IDCANCEL);
  EXPECT_TRUE(dialog.m_groupDn.empty()) << "OK never ran";
}

}  // namespace
