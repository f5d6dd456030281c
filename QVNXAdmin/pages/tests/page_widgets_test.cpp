// The five pages on screen (offscreen platform): the widgets are found by their control ids, the
// user's actions reach the page logic, and the enable rules and texts come back to the widgets.
// With QVNX_SCREENSHOT_DIR set, each test saves a picture of its page there.

#include <cstdlib>

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/page_address_space.h"
#include "QVNXAdmin/pages/page_logging.h"
#include "QVNXAdmin/pages/page_modems.h"
#include "QVNXAdmin/pages/page_notification.h"
#include "QVNXAdmin/pages/page_reminders.h"
#include "QVNXAdmin/pages/tests/page_test_support.h"
#include "common/config/reminder_password.h"
#include "platform/base/win32_error.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"
#include "platform/share/share_file.h"
#include "platform/share/shares.h"

namespace qvnxadmin {
namespace {

// Puts real page widgets on top of a config owned by the test. The test plays the sheet and the
// node: it calls the pages' dialog functions in order and reports the result of a save through the
// shared sheet link.
class PageWidgetTest : public ::testing::Test {
 protected:
  PageWidgetTest() {
    // Qt needs its application object before the first widget is created, so this comes before
    // anything a test can show.
    qvnx::console::testing::App();
    config_.Config = config::DefaultConnectorConfig("/var/lib/quorvane/program");
    config_.ComputerName = qvnx::share::LocalServerName();
    config_.Space.AddressType = "PAGE";
  }
  // Shows the page as the sheet does: initialised, then its widget.
  template <class Page>
  std::unique_ptr<QWidget> Show(Page& page) {
    // The page is initialised before its widget is built, so the widget can take its first texts
    // and enable states from logic that is already filled. With no parent passed, the test owns
    // the widget; the tests declare it after the page, so it is destroyed first.
    page.OnInitDialog();
    std::unique_ptr<QWidget> w(page.CreateWidget(nullptr));
    w->resize(520, 560);
    w->show();
    return w;
  }
  template <class W>
  W* Find(QWidget* w, int id) {
    // Widgets carry their control id, written in decimal, as object name. That lets the tests
    // reach a control without knowing the layout.
    W* found = w->findChild<W*>(QString::number(id));
    // Not an ASSERT, because those return without a value and cannot be used in a function that
    // returns one.
    EXPECT_NE(found, nullptr) << "control " << id;
    return found;
  }
  // Qt emits textEdited for a user's typing but not for setText, so the signal is sent by hand to
  // make the page see an edit.
  void Type(QLineEdit* e, const QString& text) {
    e->setText(text);
    emit e->textEdited(text);
  }
  void Screenshot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("QVNX_SCREENSHOT_DIR")) w->grab().save(QString(dir) + "/" + name);
  }
  // OnApply runs only when OnKillActive agreed, so a page that refuses its input is never asked to
  // write it.
  bool Apply(ConnectorPage& page) {
    return page.OnKillActive() && page.OnApply();
  }
  PageContext Context() { return {sheet_, 0, 1}; }

  qvnx::testing::TempRoot root_;
  qvnx::console::ScriptedPrompter prompter_;
  GatewayConfig config_;
  // Shared between the test and the pages, which receive it in their context. The tests call Saved
  // on it in place of the node.
  std::shared_ptr<SheetLink> sheet_ = std::make_shared<SheetLink>();
};

TEST_F(PageWidgetTest, LoggingPage) {
  CPropPageLogging page(Context(), config_);
  testing::ScriptedBrowser browser;
  browser.answer = "/srv/qvnx/logs";
  // Replaces the modal folder dialog, which would otherwise wait for a user; the scripted one
  // answers at once.
  page.SetFolderBrowser(&browser);
  auto w = Show(page);
  EXPECT_EQ(Find<QLabel>(w.get(), IDC_LOG_SAMPLE)->text(), "QVNX.log");
  EXPECT_FALSE(Find<QComboBox>(w.get(), IDC_LOG_INTERVAL)->isEnabled());

  // Starting new files makes the interval meaningful, so its box is enabled and the sample name
  // gains a date pattern.
  Find<QAbstractButton>(w.get(), IDC_LOG_NEWFILE)->click();
  EXPECT_TRUE(Find<QComboBox>(w.get(), IDC_LOG_INTERVAL)->isEnabled());
  EXPECT_EQ(Find<QLabel>(w.get(), IDC_LOG_SAMPLE)->text(), "QVNXDyyyymmdd.log");
  // Separate files excludes combined logging, and with it the option to start new files. The
  // sample name switches to one per recipient although the New file box was ticked before.
  Find<QAbstractButton>(w.get(), IDC_LOG_SEPARATE)->click();
  EXPECT_FALSE(Find<QAbstractButton>(w.get(), IDC_LOG_COMBINED)->isChecked());
  EXPECT_FALSE(Find<QAbstractButton>(w.get(), IDC_LOG_NEWFILE)->isEnabled());
  EXPECT_EQ(Find<QLabel>(w.get(), IDC_LOG_SAMPLE)->text(), "QVNXRecipientDisplayName.log");
  Find<QAbstractButton>(w.get(), IDC_LOG_BROWSE)->click();
  EXPECT_EQ(Find<QLineEdit>(w.get(), IDC_LOG_DIRECTORY)->text(), "/srv/qvnx/logs");
  Type(Find<QLineEdit>(w.get(), IDC_LOG_MAXSIZE), "250");
  Screenshot(w.get(), "page-logging.png");

  ASSERT_TRUE(Apply(page));
  // Choosing separate files is stored as style 0, and the earlier click on New file does not show
  // in it.
  EXPECT_EQ(config_.Config.Style, 0);
  EXPECT_EQ(config_.Config.Directory, "/srv/qvnx/logs");
  EXPECT_EQ(config_.Config.MaximumSize, 250);
  // Apply leaves the values in the config, and the restart notice becomes due when the save is
  // reported as done. The failed save in a later test passes false and must show no notice.
  sheet_->Saved(true, true);  // the node's save of the change
  EXPECT_TRUE(sheet_->NoticeShown()) << "the changed page made the restart warning due";
}

TEST_F(PageWidgetTest, ModemsPage) {
  std::filesystem::create_directories(root_.path() / "program");
  ASSERT_EQ(qvnx::share::AddShare("QuorvaneEX", root_.path() / "program"), ERROR_SUCCESS);
  // Without this file the dialog would have no type to offer, and its OK would stay disabled even
  // though the script returns true.
  ASSERT_EQ(qvnx::share::ReplaceShareFile(ModemsDatPath(config_.ComputerName), "Hayes Compatible,AT&F\r\n"),
            ERROR_SUCCESS);
  config_.Config.ModemTypeList = "Hayes Compatible";
  config_.Config.PortList = "COM1";
  config_.Config.InitStringList = "AT&F";
  CPropPageModems page(Context(), config_);
  testing::ScriptedModemDialog dialogs;
  dialogs.script = [](ModemDialogLogic& d) {
    d.controls().Select(IDC_MODEM_TYPE, 0);
    d.OnControlEvent(IDC_MODEM_TYPE, ControlEvent::kSelChanged);
    // COM1 belongs to the configured modem and is not offered to a second one, so the script picks
    // COM2.
    d.controls().SetText(IDC_MODEM_PORT, "COM2");
    d.OnControlEvent(IDC_MODEM_PORT, ControlEvent::kSelChanged);
    return true;
  };
  page.SetDialogRunner(&dialogs);
  auto w = Show(page);
  auto* list = Find<QListWidget>(w.get(), IDC_MODEMS_LIST);
  ASSERT_EQ(list->count(), 1);
  EXPECT_EQ(list->item(0)->text(), "COM1: Hayes Compatible");
  EXPECT_FALSE(Find<QAbstractButton>(w.get(), IDC_MODEMS_REMOVE)->isEnabled());

  Find<QAbstractButton>(w.get(), IDC_MODEMS_ADD)->click();
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), "COM2: Hayes Compatible");
  // Setting the row in code emits Qt's row change signal, just as a click does, so the logic
  // learns of the selection and enables Up.
  list->setCurrentRow(1);
  EXPECT_TRUE(Find<QAbstractButton>(w.get(), IDC_MODEMS_UP)->isEnabled());
  Find<QAbstractButton>(w.get(), IDC_MODEMS_UP)->click();
  EXPECT_EQ(list->item(0)->text(), "COM2: Hayes Compatible");
  // The highlight must move along with the modem. Left on row 1, it would make a second Up act on
  // the other modem.
  EXPECT_EQ(list->currentRow(), 0);
  Type(Find<QLineEdit>(w.get(), IDC_MODEMS_PREFIX), "9,");
  Screenshot(w.get(), "page-modems.png");

  ASSERT_TRUE(Apply(page));
  // The order on screen is the order stored: the added modem was moved up, so its port comes
  // first.
  EXPECT_EQ(config_.Config.PortList, "COM2~COM1");
  EXPECT_EQ(config_.Config.DialingPrefix, "9,");
}

TEST_F(PageWidgetTest, NotificationPage) {
  CPropPageNotification page(Context(), config_);
  auto w = Show(page);
  auto* ndr = Find<QPlainTextEdit>(w.get(), IDC_NDR_TEXT);
  EXPECT_EQ(ndr->toPlainText(), config::kDefaultNdrText);
  // QPlainTextEdit reports a text set in code through textChanged too, so this goes through the
  // typing filter, and the filtered text is put back into the widget.
  ndr->setPlainText("Delivery failed.\nCall the help desk.");
  EXPECT_EQ(ndr->toPlainText(), "Delivery failed. Call the help desk.") << "a line break becomes a blank";
  // 130 characters exceed the limit and are longer than the 36 now in the field, so the whole edit
  // is refused and the former text returns, rather than the first 125 characters being kept.
  ndr->setPlainText(QString(130, 'x'));
  EXPECT_EQ(ndr->toPlainText(), "Delivery failed. Call the help desk.") << "no more than 125 typed";
  // Sending is on by default, so one click turns it off.
  Find<QAbstractButton>(w.get(), IDC_NDR_SEND)->click();
  Screenshot(w.get(), "page-notification.png");

  ASSERT_TRUE(Apply(page));
  EXPECT_EQ(config_.Config.NdrText, "Delivery failed. Call the help desk.");
  EXPECT_FALSE(config_.Config.SendNdrOnFailure);
}

TEST_F(PageWidgetTest, RemindersPage) {
  config_.Config.RemindersAccount = "CORP\\reminders";
  config_.Config.RemindersPassword = "old-secret";
  CPropPageReminders page(Context(), config_);
  auto w = Show(page);
  auto* password = Find<QLineEdit>(w.get(), IDC_REM_PASSWORD);
  EXPECT_EQ(password->echoMode(), QLineEdit::Password) << "the password is shown masked";
  Type(password, "new-secret");
  // Zero is below the range: it is stored as 1, while the field goes on showing 0 even after
  // Apply.
  Type(Find<QLineEdit>(w.get(), IDC_REM_INTERVAL), "0");
  Find<QAbstractButton>(w.get(), IDC_REM_ENABLE)->click();
  Screenshot(w.get(), "page-reminders.png");

  ASSERT_TRUE(Apply(page));
  EXPECT_EQ(Find<QLineEdit>(w.get(), IDC_REM_INTERVAL)->text(), "0") << "the field keeps what was typed";
  EXPECT_EQ(config_.Config.RemindersScanInterval, 1);
  EXPECT_TRUE(config_.Config.RemindersEnabled);
  // Index 34 is the password's line. The checks below are that it is protected and that the
  // service's reader gets the new password from it, not the old one.
  std::vector<std::string> stored = testing::StoredLines(config_.Config);
  EXPECT_TRUE(config::IsProtectedPassword(stored[34]));
  EXPECT_EQ(testing::ReadBack(config_.Config).RemindersPassword, "new-secret");
}

TEST_F(PageWidgetTest, AddressSpacePage) {
  // Addresses and costs are parallel lists in which the same index describes one row, so "555*"
  // has cost 5. Adding a row has to extend both.
  config_.Space.Addresses = {"*", "555*"};
  config_.Space.Costs = {1, 5};
  CPropPageAddressSpace page(Context(), config_);
  testing::ScriptedAddressDialog dialogs;
  dialogs.address = "212*";
  // The scripted dialog is confirmed with no cost, which must become 1 both in the new row and in
  // the stored costs.
  dialogs.cost = "";
  page.SetDialogRunner(&dialogs);
  auto w = Show(page);
  auto* rows = Find<QTreeWidget>(w.get(), IDC_AS_LIST);
  ASSERT_EQ(rows->topLevelItemCount(), 2);
  EXPECT_EQ(rows->topLevelItem(1)->text(0), "555*");
  EXPECT_EQ(rows->topLevelItem(1)->text(1), "5");
  Find<QAbstractButton>(w.get(), IDC_AS_ADD)->click();
  ASSERT_EQ(rows->topLevelItemCount(), 3);
  EXPECT_EQ(rows->topLevelItem(2)->text(1), "1") << "an empty cost is 1";
  auto* type = Find<QLineEdit>(w.get(), IDC_AS_TYPE);
  // The conversion happens as the text is typed, so the field already shows what Apply will store.
  Type(type, "sms");
  EXPECT_EQ(type->text(), "SMS") << "letters typed become upper case";
  Find<QAbstractButton>(w.get(), IDC_AS_ROUTINGGROUP)->click();
  Screenshot(w.get(), "page-address-space.png");

  ASSERT_TRUE(Apply(page));
  EXPECT_EQ(config_.Space.AddressType, "SMS");
  EXPECT_EQ(config_.Space.Addresses, (std::vector<std::string>{"*", "555*", "212*"}));
  EXPECT_EQ(config_.Space.Costs, (std::vector<int32_t>{1, 5, 1}));
  // The routing group choice is stored as scope 1.
  EXPECT_EQ(config_.Space.Scope, 1);
}

// After a save that failed the node holds what the directory stores, and the page's widget shows it:
// a row added before the Apply is gone again.
TEST_F(PageWidgetTest, AfterAFailedSaveTheAddressSpaceShowsWhatIsStored) {
  config_.Space.Addresses = {"*"};
  config_.Space.Costs = {1};
  // Copied before the page exists, to serve later as what the directory still holds.
  const AddressSpace stored = config_.Space;
  CPropPageAddressSpace page(Context(), config_);
  testing::ScriptedAddressDialog dialogs;
  dialogs.address = "555*";
  page.SetDialogRunner(&dialogs);
  auto w = Show(page);
  auto* rows = Find<QTreeWidget>(w.get(), IDC_AS_LIST);
  Find<QAbstractButton>(w.get(), IDC_AS_ADD)->click();
  Find<QAbstractButton>(w.get(), IDC_AS_ROUTINGGROUP)->click();
  ASSERT_EQ(rows->topLevelItemCount(), 2);
  // Apply itself succeeds and puts the added row into the config. The failure comes afterwards,
  // when the node tries to save.
  ASSERT_TRUE(Apply(page));
  // The config must be restored before the failed save is reported, because the page reloads from
  // it on that report. In the other order the row that was never saved would stay on screen.
  config_.Space = stored;  // the node read the directory again
  sheet_->Saved(false, false);
  ASSERT_EQ(rows->topLevelItemCount(), 1);
  EXPECT_EQ(rows->topLevelItem(0)->text(0), "*");
  // The scope choice goes back as well, not just the rows: the click on the routing group is
  // undone.
  EXPECT_TRUE(Find<QAbstractButton>(w.get(), IDC_AS_ORGANIZATION)->isChecked());
  EXPECT_FALSE(sheet_->NoticeShown()) << "nothing was written";
}

// A click or a double click at `at` in the list's viewport, as the window system delivers them (the
// widget sees press, release, double click, release).
void Mouse(QAbstractItemView* list, QPoint at, bool twice) {
  // The event is sent to the top-level window rather than to the list, so Qt finds the widget
  // under the pointer itself, as with a real mouse. The window handle exists once the window has
  // been shown.
  QWidget* top = list->window();
  // Item rectangles are relative to the viewport, which excludes headers and frame, so the point
  // has to be mapped to the window first.
  const QPoint in_window = list->viewport()->mapTo(top, at);
  if (twice) {
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, in_window);
  } else {
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, in_window);
  }
}

// A double click opens Change on any row, selected or not, in either column: the first click selects
// the row (the widget shows the new selection), and the second still meets the row the first pressed.
TEST_F(PageWidgetTest, DoubleClickOnAnyRowOpensChange) {
  // No Modems.dat is written, so the modem dialog has no types to offer. That does not matter
  // here: the script reads the port and cancels, and the prompter catches any message box.
  std::filesystem::create_directories(root_.path() / "program");
  ASSERT_EQ(qvnx::share::AddShare("QuorvaneEX", root_.path() / "program"), ERROR_SUCCESS);
  config_.Config.ModemTypeList = "Hayes Compatible~Hayes Compatible";
  config_.Config.PortList = "COM1~COM2";
  config_.Config.InitStringList = "AT&F~AT&F";
  config_.Space.Addresses = {"*", "555*"};
  config_.Space.Costs = {1, 5};
  // The cases cover no selection, another row selected above or below the target, and the target
  // already selected. The second column matters for the address list, where a click on the cost
  // must open the same row.
  const struct {
    int selected;  // the row selected before (-1: none)
    int row, column;
  } cases[] = {{-1, 1, 0}, {-1, 1, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "selected " << c.selected << ", row " << c.row << ", column " << c.column);
    {
      CPropPageAddressSpace page(Context(), config_);
      testing::ScriptedAddressDialog dialogs;
      // Cancelling keeps the config as it is, so every case starts with the same rows. The runner
      // still notes which address it was shown.
      dialogs.ok = false;
      page.SetDialogRunner(&dialogs);
      auto w = Show(page);
      auto* rows = Find<QTreeWidget>(w.get(), IDC_AS_LIST);
      // Mouse events and item rectangles need a window that is really on screen, so the test waits
      // for it.
      ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
      if (c.selected >= 0) Mouse(rows, rows->visualItemRect(rows->topLevelItem(c.selected)).center(), false);
      // Addressed by row and column, so the click falls on the chosen cell and not just somewhere
      // in the row.
      const QModelIndex cell = rows->model()->index(c.row, c.column);
      Mouse(rows, rows->visualRect(cell).center(), true);
      // Exactly one run: the single clicks, including one already made on the same row, must not
      // open the dialog or make it open twice.
      EXPECT_EQ(dialogs.runs, 1) << "Address Space";
      EXPECT_EQ(dialogs.seen_address, config_.Space.Addresses[static_cast<size_t>(c.row)]);
    }
    if (c.column != 0) continue;  // the modems list has one column
    CPropPageModems page(Context(), config_);
    testing::ScriptedModemDialog dialogs;
    std::string port;
    // The port tells which modem the dialog was opened for. Returning false cancels, so the modem
    // list stays unchanged for the next case.
    dialogs.script = [&port](ModemDialogLogic& d) {
      port = d.controls().Text(IDC_MODEM_PORT);
      return false;
    };
    page.SetDialogRunner(&dialogs);
    auto w = Show(page);
    auto* list = Find<QListWidget>(w.get(), IDC_MODEMS_LIST);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    if (c.selected >= 0) Mouse(list, list->visualItemRect(list->item(c.selected)).center(), false);
    Mouse(list, list->visualItemRect(list->item(c.row)).center(), true);
    EXPECT_EQ(dialogs.runs, 1) << "Modems";
    // Row 0 is COM1 and row 1 is COM2. With row 1 selected and row 0 double-clicked the answer
    // must be COM1, so a dialog opened for the earlier selection would fail here.
    EXPECT_EQ(port, c.row == 0 ? "COM1" : "COM2");
  }
}

}  // namespace
}  // namespace qvnxadmin
