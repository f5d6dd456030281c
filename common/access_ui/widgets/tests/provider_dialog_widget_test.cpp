/*
 * Operates the real widgets: the tests find a control by its numeric id, click it or set its text,
 * and compare the widgets, the dialog's result and the entry. App() comes first in each test
 * because Qt needs an application object before a widget is created. The provider dialog gets a
 * scripted host, so Add and Delete finish without opening a second dialog. The protocol dialog is
 * tested on its own, with a prompter that collects its warning.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

#include "common/access_ui/widgets/protocol_dialogs.h"
#include "common/access_ui/widgets/provider_dialog.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"

namespace {

using access_ui::Protocol;
using access_ui::ProtocolForm;
using qvnx::console::testing::App;

// A missing control is reported with its id, but null is still returned, so the message appears
// before the caller uses the pointer.
template <typename T>
T* Child(QWidget& w, int id) {
  T* child = w.findChild<T*>(QString::number(id));
  EXPECT_NE(child, nullptr) << id;
  return child;
}

class ScriptedHost : public access_ui::AccessDialogHost {
 public:
  std::optional<Protocol> SelectProtocol(int kind) override {
    kinds.push_back(kind);
    return Protocol::kSnpp;
  }
  // Acts as a user who fills in a server and a password and presses OK. The password is there to
  // show that the list hides it and the saved entry keeps it.
  bool EditAccess(ProtocolForm& form) override {
    form.Set(1152, "srv1");
    form.Set(1017, "topsecret");
    return true;
  }
  bool Confirm(const std::string&, const std::string&) override { return true; }
  std::vector<int> kinds;
};

TEST(ProviderDialogWidgetTest, EditsTheEntryAndHidesSecrets) {
  App();
  ServiceProviderEntry entry;
  entry.Id = 1;
  entry.Name = "Acme";
  entry.ServiceType = "1";
  entry.AccessList = "TAP:555:300:pw:0:80";
  ScriptedHost host;
  access_ui::ProviderDialog dialog(entry, host, nullptr);
  dialog.show();

  auto* name = Child<QLineEdit>(dialog, 1112);
  auto* list = Child<QListWidget>(dialog, 1153);
  auto* ok = Child<QPushButton>(dialog, 1);
  auto* del = Child<QPushButton>(dialog, 1022);
  EXPECT_EQ(name->text(), "Acme");
  EXPECT_TRUE(Child<QRadioButton>(dialog, 1056)->isChecked());
  ASSERT_EQ(list->count(), 1);
  // The fourth part, "pw", is blank in the list, while the other parts appear as stored.
  EXPECT_EQ(list->item(0)->text(), "TAP:555:300::0:80");
  EXPECT_FALSE(del->isEnabled());

  name->setText("");
  EXPECT_FALSE(ok->isEnabled());
  name->setText("East/West");
  EXPECT_TRUE(ok->isEnabled());

  Child<QPushButton>(dialog, 1021)->click();  // Add: SNPP with a password
  EXPECT_EQ(host.kinds, std::vector<int>{1});
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "SNPP:srv1:444:0:0:::230");
  // Add selects the new entry, so Delete becomes usable without a click in the list.
  EXPECT_TRUE(del->isEnabled());
  Child<QPushButton>(dialog, 1055)->click();  // Up
  EXPECT_EQ(list->item(0)->text(), "SNPP:srv1:444:0:0:::230");
  EXPECT_EQ(list->currentRow(), 0);

  // The switch to numeric changes the type alone: the SNPP and TAP entries are saved as they are.
  Child<QRadioButton>(dialog, 1057)->click();  // Numeric
  ok->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(entry.Name, "East West");
  EXPECT_EQ(entry.ServiceType, "0");
  // The saved text has the new order and both passwords in full, unlike the rows shown in the
  // list.
  EXPECT_EQ(entry.AccessList, "SNPP:srv1:444:0:0::topsecret:230;TAP:555:300:pw:0:80");
}

TEST(ProviderDialogWidgetTest, CancelLeavesTheEntry) {
  App();
  ServiceProviderEntry entry;
  entry.Id = 1;
  entry.Name = "Acme";
  entry.AccessList = "TAP:1;TAP:2";
  ScriptedHost host;
  access_ui::ProviderDialog dialog(entry, host, nullptr);
  dialog.show();
  // Changing the row reaches the model through currentRowChanged and enables Delete. Without it
  // the next click would hit a disabled button and do nothing.
  Child<QListWidget>(dialog, 1153)->setCurrentRow(0);
  Child<QPushButton>(dialog, 1022)->click();
  // One row left shows that the deletion did take place in the dialog, so the unchanged entry
  // below is the work of Cancel.
  EXPECT_EQ(Child<QListWidget>(dialog, 1153)->count(), 1);
  Child<QPushButton>(dialog, 2)->click();
  EXPECT_EQ(dialog.result(), QDialog::Rejected);
  EXPECT_EQ(entry.AccessList, "TAP:1;TAP:2");
}

TEST(ProtocolDialogWidgetTest, OkChecksTheFieldsAndMasksThePassword) {
  App();
  qvnx::console::ScriptedPrompter prompter;
  // The 5 in the entry is the count, and a count other than zero opens with the limit box checked.
  // The entry has its own length 230, so the 100 passed here does not show up in the result.
  access_ui::ProtocolDialog dialog(access_ui::ParseAccessEntry(Protocol::kSnpp, "SNPP:h:444:0:5:u:pw:230", 100), nullptr);
  dialog.show();
  auto* password = Child<QLineEdit>(dialog, 1017);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(Child<QCheckBox>(dialog, 1006)->isChecked());
  EXPECT_TRUE(Child<QLineEdit>(dialog, 1015)->isEnabled());
  Child<QCheckBox>(dialog, 1006)->click();  // limit off: the count is disabled
  EXPECT_FALSE(Child<QLineEdit>(dialog, 1015)->isEnabled());

  // Id 1153 is the port in this dialog and the access list in the provider dialog, so ids identify
  // a control only within one dialog. 70000 consists of digits but lies above 65535, so it is OK
  // that rejects it.
  Child<QLineEdit>(dialog, 1153)->setText("70000");
  Child<QPushButton>(dialog, 1)->click();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].caption, "SNPP Protocol Properties");
  EXPECT_EQ(prompter.boxes[0].text, "Please enter an integer between 1 and 65535.");

  // The same dialog accepts a corrected port, so a failed OK leaves it usable.
  Child<QLineEdit>(dialog, 1153)->setText("4444");
  Child<QPushButton>(dialog, 1)->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // With the limit switched off, the count 5 is written as 0.
  EXPECT_EQ(access_ui::BuildAccessEntry(dialog.Form()), "SNPP:h:4444:0:0:u:pw:230");
}

TEST(ProtocolDialogWidgetTest, SelectionOfAnAlphanumericProviderOffersNoDtmf) {
  App();
  access_ui::SelectProtocolDialog alpha(1, nullptr);
  // Chosen() is valid before any click because the constructor has already checked the opening
  // protocol: TAP for kind 1, DTMF for kind 0.
  EXPECT_EQ(alpha.Chosen(), Protocol::kTap);
  EXPECT_FALSE(Child<QRadioButton>(alpha, 1157)->isEnabled());
  access_ui::SelectProtocolDialog numeric(0, nullptr);
  EXPECT_EQ(numeric.Chosen(), Protocol::kDtmf);
  Child<QRadioButton>(numeric, 1159)->click();
  EXPECT_EQ(numeric.Chosen(), Protocol::kSmtp);
}

}  // namespace
