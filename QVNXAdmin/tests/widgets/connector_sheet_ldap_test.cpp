// The connector's property sheet as an administrator meets it: qvnx-console's window loads the
// registered snap-in, opens the connector node's Properties, and the test switches to each page with
// a click on its tab, checks that the page shows the stored values, changes one control with a click
// or a key press, and presses Apply. The directory must then hold exactly that one change.

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/address_space_page_logic.h"
#include "QVNXAdmin/pages/logging_page_logic.h"
#include "QVNXAdmin/pages/modems_page_logic.h"
#include "QVNXAdmin/pages/notification_page_logic.h"
#include "QVNXAdmin/pages/page_general.h"
#include "QVNXAdmin/providers/service_providers_logic.h"
#include "common/access_ui/provider_dialog_model.h"
#include "QVNXAdmin/tests/widgets/connector_node.h"
#include "QVNXConsole/host/console_window.h"
#include "QVNXConsole/host/property_sheet_dialog.h"
#include "QVNXConsole/tools/regsvr.h"
#include "platform/console/qt/qt_prompter.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"
#include "tests/support/provider_share.h"
#include "tests/support/slapd_fixture.h"

namespace {

using namespace qvnxadmin;
using qvnx::console::ConsoleCore;
using qvnx::console::ConsoleWindow;
using qvnx::console::ExtensionManager;
using qvnx::console::PropertySheetDialog;
using qvnx::console::ScriptedPrompter;

constexpr const char* kConnectorDn =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration,"
    "DC=quorvane,DC=test";

// A complete stored configuration (lines 0-38) in the form the snap-in writes it, so that an apply
// that changes nothing writes the same text back. Logging is on, NDRs are sent, one modem is set up.
const std::vector<std::string> kStoredLines = {
    "10.0", "SRV1", "", "--", "5", "1", "1", "3", "212", "9", "Hayes Compatible", "COM1", "ATZ",
    "1",  // 13 Enable
    "1", "0", "0", "/var/log/qvnx", "1", "1", "1", "7", "4096",  // 14-22
    "%f %s %m", "5", "", "", "0", "", "Paging failed", "1", "No such pager", "0", "", "", "10", "", "0", ""};

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

QString Id(int id) { return QString::number(id); }

// Saves a screenshot of the sheet as sheet-<tab>.png ("Address Space": sheet-address-space.png) in
// $QVNX_SCREENSHOT_DIR (the README's shots come from here), or in the build tree.
void SaveShot(QWidget* sheet, QString tab) {
  const char* dir = std::getenv("QVNX_SCREENSHOT_DIR");
  const QString name = "sheet-" + tab.toLower().replace(' ', '-') + ".png";
  EXPECT_TRUE(sheet->grab().save(QString(dir != nullptr ? dir : QVNX_BINARY_ROOT) + "/" + name, "PNG")) << name.toStdString();
}

struct PageCase {
  const char* tab;
  // What the page must show on its first view (checked before anything is touched).
  std::function<void(QWidget* page)> shows;
  // One change, as the user makes it.
  std::function<void(QWidget* page)> change;
  std::map<size_t, std::string> changed_lines;  // configuration line -> new text
  std::vector<std::string> routing_list;        // the routingList values after the apply
};

void ExpectChecked(QWidget* page, int id, bool checked) {
  auto* box = page->findChild<QAbstractButton*>(Id(id));
  ASSERT_NE(box, nullptr) << id;
  EXPECT_EQ(box->isChecked(), checked) << "control " << id;
}

void ExpectText(QWidget* page, int id, const QString& text) {
  QWidget* w = page->findChild<QWidget*>(Id(id));
  ASSERT_NE(w, nullptr) << id;
  QString shown;
  if (auto* e = qobject_cast<QLineEdit*>(w)) shown = e->text();
  if (auto* p = qobject_cast<QPlainTextEdit*>(w)) shown = p->toPlainText();
  if (auto* c = qobject_cast<QComboBox*>(w)) shown = c->currentText();
  EXPECT_EQ(shown.toStdString(), text.toStdString()) << "control " << id;
}

void Click(QWidget* page, int id) {
  auto* button = page->findChild<QAbstractButton*>(Id(id));
  ASSERT_NE(button, nullptr) << id;
  QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

const std::vector<PageCase>& Cases() {
  static const std::vector<PageCase> cases = {
      {"Modems",
       [](QWidget* page) {
         ExpectText(page, IDC_MODEMS_AREACODE, "212");
         ExpectText(page, IDC_MODEMS_PREFIX, "9");
         auto* list = page->findChild<QListWidget*>(Id(IDC_MODEMS_LIST));
         ASSERT_NE(list, nullptr);
         ASSERT_EQ(list->count(), 1);
         EXPECT_EQ(list->item(0)->text().toStdString(), "COM1: Hayes Compatible");
       },
       [](QWidget* page) {
         auto* area = page->findChild<QLineEdit*>(Id(IDC_MODEMS_AREACODE));
         area->setFocus();
         area->end(false);
         QTest::keyClicks(area, "4");
       },
       {{8, "2124"}},
       {"PAGE:*;1"}},
      {"Logging",
       [](QWidget* page) {
         ExpectChecked(page, IDC_LOG_ENABLE, true);
         ExpectText(page, IDC_LOG_FORMAT, "Brief");
         ExpectChecked(page, IDC_LOG_NEWFILE, true);
         ExpectChecked(page, IDC_LOG_LIMITSIZE, false);
         ExpectText(page, IDC_LOG_MAXNUMBER, "7");
         ExpectText(page, IDC_LOG_MAXSIZE, "4096");
         ExpectText(page, IDC_LOG_DIRECTORY, "/var/log/qvnx");
       },
       [](QWidget* page) { Click(page, IDC_LOG_LIMITSIZE); },
       {{16, "1"}},
       {"PAGE:*;1"}},
      {"Notification",
       [](QWidget* page) {
         ExpectChecked(page, IDC_NDR_SEND, true);
         ExpectText(page, IDC_NDR_TEXT, "Paging failed");
         ExpectText(page, IDC_NDR_INVALID, "No such pager");
       },
       [](QWidget* page) { Click(page, IDC_NDR_SEND); },
       {{30, "0"}},
       {"PAGE:*;1"}},
      {"Address Space",
       [](QWidget* page) {
         ExpectText(page, IDC_AS_TYPE, "PAGE");
         ExpectChecked(page, IDC_AS_ORGANIZATION, true);
         auto* list = page->findChild<QTreeWidget*>(Id(IDC_AS_LIST));
         ASSERT_NE(list, nullptr);
         ASSERT_EQ(list->topLevelItemCount(), 1);
         EXPECT_EQ(list->topLevelItem(0)->text(0), "*");
         EXPECT_EQ(list->topLevelItem(0)->text(1), "1");
       },
       [](QWidget* page) { Click(page, IDC_AS_ROUTINGGROUP); },
       {},
       {"Local:PAGE:*;1"}},
  };
  return cases;
}

class ConnectorSheetWindow : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    qvnx::console::testing::App();
    std::ostringstream out, err;
    ASSERT_EQ(qvnx::console::RunRegsvr({QVNXADMIN_PLUGIN}, out, err), 0) << err.str();
    AddEntries(std::string("dn: ") + kConnectorDn + "\nchangetype: modify\nreplace: delivEITs\ndelivEITs:: " +
               QByteArray::fromStdString(JoinLines(kStoredLines)).toBase64().toStdString() + "\n");
    ASSERT_EQ(qvnx::testing::WriteProviderList("SRV1",
                                               [](CServiceList& list) {
                                                 for (const char* name : {"Acme Paging", "Metro SMS"}) {
                                                   list.AddNewEntry()->Name = name;
                                                 }
                                               }),
              0u);
  }

  static std::vector<std::string> StoredLines() {
    const std::vector<std::string> values = AttributeValues(kConnectorDn, "delivEITs");
    return values.size() == 1 ? SplitLines(values[0]) : std::vector<std::string>{};
  }
};

TEST_F(ConnectorSheetWindow, EachPageShowsTheStoredValuesAndAppliesOnlyTheChangeMade) {
  for (const PageCase& c : Cases()) {
    SCOPED_TRACE(c.tab);
    ScriptedPrompter prompter;
    ExtensionManager manager;
    ConsoleCore core(manager);
    {
      ConsoleWindow window(core);
      QTreeWidgetItem* node = widgettest::ShowConnectorNode(window, core);
      ASSERT_NE(node, nullptr);
      PropertySheetDialog* sheet = window.ShowProperties(node->data(0, Qt::UserRole + 1).value<qlonglong>());
      ASSERT_NE(sheet, nullptr);
      ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));

      auto* tabs = sheet->findChild<QTabWidget*>();
      int index = -1;
      for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->tabText(i) == c.tab) index = i;
      }
      ASSERT_GE(index, 0);
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(index).center());
      ASSERT_EQ(tabs->currentIndex(), index);
      QApplication::processEvents();  // lays out the page's widget, made on this first view
      QWidget* page = tabs->currentWidget();
      c.shows(page);
      c.change(page);

      QPushButton* apply = sheet->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
      ASSERT_TRUE(apply->isEnabled()) << "the change marked the page";
      QTest::mouseClick(apply, Qt::LeftButton);
      EXPECT_FALSE(apply->isEnabled());
      sheet->close();
    }
    core.Shutdown();

    std::vector<std::string> want = kStoredLines;
    for (const auto& [line, text] : c.changed_lines) want[line] = text;
    const std::vector<std::string> got = StoredLines();
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got[i], want[i]) << "line " << i;
    EXPECT_EQ(AttributeValues(kConnectorDn, "routingList"), c.routing_list);
    // Put the stored state back for the next page.
    AddEntries(std::string("dn: ") + kConnectorDn + "\nchangetype: modify\nreplace: delivEITs\ndelivEITs:: " +
               QByteArray::fromStdString(JoinLines(kStoredLines)).toBase64().toStdString() +
               "\n-\nreplace: routingList\nroutingList: PAGE:*;1\n");
  }
}

// The sheet at its default size, as qvnx-console opens it: every tab's title fits, number fields take
// digits only, and the texts around a field stand on its line in the dialog's order.
TEST_F(ConnectorSheetWindow, EveryTabAndLabelIsReadableAndNumberFieldsTakeDigitsOnly) {
  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    ConsoleWindow window(core);
    QTreeWidgetItem* node = widgettest::ShowConnectorNode(window, core);
    ASSERT_NE(node, nullptr);
    PropertySheetDialog* sheet = window.ShowProperties(node->data(0, Qt::UserRole + 1).value<qlonglong>());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    auto* tabs = sheet->findChild<QTabWidget*>();
    ASSERT_EQ(tabs->count(), 7);
    // Every page as the administrator first sees it (the shots of the README), then back to General.
    for (int i = tabs->count() - 1; i >= 0; --i) {
      QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(i).center());
      QApplication::processEvents();
      SaveShot(sheet, tabs->tabText(i));
    }
    for (int i = 0; i < tabs->count(); ++i) {
      EXPECT_TRUE(tabs->tabBar()->rect().contains(tabs->tabBar()->tabRect(i))) << tabs->tabText(i).toStdString();
      EXPECT_LE(tabs->tabBar()->fontMetrics().horizontalAdvance(tabs->tabText(i)), tabs->tabBar()->tabRect(i).width());
    }
    EXPECT_LE(tabs->tabBar()->tabRect(6).right(), tabs->width()) << "the last tab is inside the sheet";

    auto* format = sheet->findChild<QLineEdit*>(Id(1006));
    ASSERT_NE(format, nullptr);
    EXPECT_GE(format->width(), format->fontMetrics().horizontalAdvance(format->text()) + 8)
        << "the whole message format is seen";
    for (int id : {1012, 1008, 1019}) {
      auto* field = sheet->findChild<QLineEdit*>(Id(id));
      ASSERT_NE(field, nullptr) << id;
      field->setFocus();
      field->selectAll();
      QTest::keyClicks(field, "4x2");
      EXPECT_EQ(field->text().toStdString(), "42") << id;
    }

    int logging = -1;
    for (int i = 0; i < tabs->count(); ++i) {
      if (tabs->tabText(i) == "Logging") logging = i;
    }
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(logging).center());
    QApplication::processEvents();  // the page's widget, made on this first view, is laid out
    QWidget* page = tabs->currentWidget();
    // "[x] Limit log file size to [4096] K bytes", "[x] Enable logging using [Brief] format".
    struct Line {
      int before, field;
      const char* after;
    } lines[] = {{IDC_LOG_LIMITSIZE, IDC_LOG_MAXSIZE, "K bytes"},
                 {IDC_LOG_ENABLE, IDC_LOG_FORMAT, "format"},
                 {IDC_LOG_LIMITNUMBER, IDC_LOG_MAXNUMBER, nullptr}};
    for (const Line& line : lines) {
      QWidget* before = page->findChild<QWidget*>(Id(line.before));
      QWidget* field = page->findChild<QWidget*>(Id(line.field));
      ASSERT_TRUE(before != nullptr && field != nullptr) << line.field;
      const QRect b(before->mapTo(page, QPoint(0, 0)), before->size());
      const QRect f(field->mapTo(page, QPoint(0, 0)), field->size());
      EXPECT_TRUE(f.top() < b.bottom() && b.top() < f.bottom()) << line.field << " on the line of " << line.before;
      EXPECT_GT(f.left(), b.left()) << line.field;
      if (line.after == nullptr) continue;
      QLabel* label = nullptr;
      for (QLabel* l : page->findChildren<QLabel*>()) {
        if (l->text() == line.after) label = l;
      }
      ASSERT_NE(label, nullptr) << line.after;
      const QRect a(label->mapTo(page, QPoint(0, 0)), label->size());
      EXPECT_TRUE(a.top() < f.bottom() && f.top() < a.bottom()) << line.after;
      EXPECT_GE(a.left(), f.right()) << line.after << " follows its field";
    }
    sheet->close();
  }
  core.Shutdown();
}

// The connector's sheet as the console opens it, for the tests that go through several pages.
class OpenSheet {
 public:
  explicit OpenSheet(ConsoleCore& core) : window_(core) {
    QTreeWidgetItem* node = widgettest::ShowConnectorNode(window_, core);
    if (node == nullptr) return;
    sheet_ = window_.ShowProperties(node->data(0, Qt::UserRole + 1).value<qlonglong>());
    if (sheet_ == nullptr || !QTest::qWaitForWindowExposed(sheet_)) ADD_FAILURE() << "the sheet did not open";
    // The sheet has the keyboard, as on the administrator's screen: focus moves as it does there.
    sheet_->activateWindow();
    if (!QTest::qWaitForWindowActive(sheet_)) ADD_FAILURE() << "the sheet is not the active window";
  }
  ~OpenSheet() {
    if (sheet_ && sheet_->isVisible()) sheet_->close();
  }
  PropertySheetDialog* sheet() const { return sheet_; }
  ConsoleWindow& window() { return window_; }
  QTabWidget* tabs() const { return sheet_->findChild<QTabWidget*>(); }
  QPushButton* Button(QDialogButtonBox::StandardButton which) const {
    return sheet_->findChild<QDialogButtonBox*>()->button(which);
  }
  // Clicks the tab `title`; the page shown.
  QWidget* ShowTab(const QString& title) const {
    QTabWidget* t = tabs();
    for (int i = 0; i < t->count(); ++i) {
      if (t->tabText(i) == title) {
        QTest::mouseClick(t->tabBar(), Qt::LeftButton, {}, t->tabBar()->tabRect(i).center());
        QApplication::processEvents();
      }
    }
    return t->currentWidget();
  }

 private:
  ConsoleWindow window_;
  QPointer<PropertySheetDialog> sheet_;
};

// Fills the next modal dialog's line edits (object name -> text typed) and presses its OK (object name
// "1"), as soon as the dialog runs.
void AnswerNextDialog(std::map<int, QString> fields) {
  QTimer::singleShot(50, [fields] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr) return AnswerNextDialog(fields);
    for (const auto& [id, text] : fields) {
      auto* edit = dialog->findChild<QLineEdit*>(Id(id));
      if (edit == nullptr) {
        ADD_FAILURE() << "no field " << id;
        continue;
      }
      edit->setFocus();
      QTest::keyClicks(edit, text);
    }
    auto* ok = dialog->findChild<QPushButton*>("1");
    if (ok == nullptr) return ADD_FAILURE() << "no OK button";
    QTest::mouseClick(ok, Qt::LeftButton);
  });
}

// A provider added after an earlier Apply (Cancel then reads Close) is not dropped by Close without a
// word: the administrator is asked, and Yes writes it to Services.dat.
TEST_F(ConnectorSheetWindow, CloseAsksForAProviderAddedAfterAnEarlierApply) {
  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    OpenSheet open(core);
    ASSERT_NE(open.sheet(), nullptr);
    Click(open.ShowTab("Logging"), IDC_LOG_LIMITSIZE);
    QTest::mouseClick(open.Button(QDialogButtonBox::Apply), Qt::LeftButton);
    ASSERT_EQ(open.Button(QDialogButtonBox::Cancel)->text(), "Close");

    QWidget* page = open.ShowTab("Service Providers");
    AnswerNextDialog({{access_ui::provider_dialog::kName, "Paging Plus"}});
    Click(page, providers::service_page::kAdd);
    auto* list = page->findChild<QListWidget*>(Id(providers::service_page::kList));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 3) << "the provider is in the list";
    prompter.boxes.clear();
    QTest::mouseClick(open.Button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_FALSE(open.sheet()->isVisible());
  }
  core.Shutdown();
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_NE(prompter.boxes[0].text.find("have not been saved"), std::string::npos) << prompter.boxes[0].text;
  CServiceList stored;
  stored.SetServer("SRV1");
  ASSERT_EQ(stored.ReadServiceFile(), 0u);
  EXPECT_NE(stored.FindByName("Paging Plus"), nullptr) << "Yes wrote the list";
  EXPECT_EQ(stored.GetCount(), 3u);
}

// An address and cost the list already holds are refused when they are added, with a word: the page
// shows what the directory stores. Another cost of the same address is a row of its own.
TEST_F(ConnectorSheetWindow, AddressSpaceRefusesARowItAlreadyHolds) {
  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    OpenSheet open(core);
    ASSERT_NE(open.sheet(), nullptr);
    QWidget* page = open.ShowTab("Address Space");
    auto* list = page->findChild<QTreeWidget*>(Id(IDC_AS_LIST));
    ASSERT_NE(list, nullptr);
    AnswerNextDialog({{IDC_EA_ADDRESS, "*"}, {IDC_EA_COST, "1"}});
    Click(page, IDC_AS_ADD);
    EXPECT_EQ(list->topLevelItemCount(), 1);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "The address * with cost 1 is already in the address space.");
    AnswerNextDialog({{IDC_EA_ADDRESS, "*"}, {IDC_EA_COST, "2"}});
    Click(page, IDC_AS_ADD);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    QTest::mouseClick(open.Button(QDialogButtonBox::Apply), Qt::LeftButton);
  }
  core.Shutdown();
  EXPECT_EQ(AttributeValues(kConnectorDn, "routingList"), (std::vector<std::string>{"PAGE:*;1", "PAGE:*;2"}));
}

// The directory compares routingList values without regard to case and with a run of blanks as one:
// a row it would take for another is refused when it is added, so that the Apply that follows stores
// every row the list shows. The restart notice comes after that write.
TEST_F(ConnectorSheetWindow, AddressSpaceShowsTheRowsTheDirectoryStores) {
  AddEntries(std::string("dn: ") + kConnectorDn + "\nchangetype: modify\nreplace: routingList\nroutingList: PAGE:A B;1\n");
  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    OpenSheet open(core);
    ASSERT_NE(open.sheet(), nullptr);
    QWidget* page = open.ShowTab("Address Space");
    auto* list = page->findChild<QTreeWidget*>(Id(IDC_AS_LIST));
    ASSERT_NE(list, nullptr);
    for (const char* same : {"A  B", " a b"}) {
      AnswerNextDialog({{IDC_EA_ADDRESS, same}, {IDC_EA_COST, "1"}});
      Click(page, IDC_AS_ADD);
      EXPECT_EQ(list->topLevelItemCount(), 1) << same;
    }
    ASSERT_EQ(prompter.boxes.size(), 2u);
    EXPECT_EQ(prompter.boxes[0].text, "The address A  B with cost 1 is already in the address space.");
    AnswerNextDialog({{IDC_EA_ADDRESS, "C  D"}, {IDC_EA_COST, "2"}});
    Click(page, IDC_AS_ADD);
    ASSERT_EQ(list->topLevelItemCount(), 2);
    prompter.boxes.clear();
    QTest::mouseClick(open.Button(QDialogButtonBox::Apply), Qt::LeftButton);
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, kRestartWarning) << "after the write, which succeeded";
    std::vector<std::string> shown;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      shown.push_back("PAGE:" + list->topLevelItem(i)->text(0).toStdString() + ";" +
                      list->topLevelItem(i)->text(1).toStdString());
    }
    EXPECT_EQ(AttributeValues(kConnectorDn, "routingList"), shown);
  }
  core.Shutdown();
  EXPECT_EQ(AttributeValues(kConnectorDn, "routingList"), (std::vector<std::string>{"PAGE:A B;1", "PAGE:C  D;2"}));
}

// OK is the sheet's default button: after a tab switch the focus is in the page, and Return applies and
// closes the sheet (it never opens Help). A refused value puts the focus into its field.
TEST_F(ConnectorSheetWindow, ReturnPressesOkAndARefusedValueTakesTheFocus) {
  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    OpenSheet open(core);
    ASSERT_NE(open.sheet(), nullptr);
    EXPECT_TRUE(open.Button(QDialogButtonBox::Ok)->isDefault());
    auto* heartbeat = open.sheet()->findChild<QLineEdit*>(Id(IDC_HEARTBEAT));
    ASSERT_NE(heartbeat, nullptr);
    heartbeat->setFocus();
    heartbeat->selectAll();
    QTest::keyClick(heartbeat, Qt::Key_Backspace);
    open.ShowTab("Logging");
    EXPECT_EQ(open.tabs()->tabText(open.tabs()->currentIndex()), "General") << "the empty heartbeat keeps the page";
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0].text, "Please enter an unsigned integer.");
    EXPECT_EQ(open.sheet()->focusWidget(), heartbeat);

    QTest::keyClicks(heartbeat, "7");
    QWidget* page = open.ShowTab("Logging");
    QWidget* focused = open.sheet()->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(page->isAncestorOf(focused)) << focused->metaObject()->className();
    QTest::keyClick(focused, Qt::Key_Return);
    EXPECT_FALSE(open.sheet()->isVisible()) << "Return pressed OK";
  }
  core.Shutdown();
  EXPECT_EQ(StoredLines().at(24), "7") << "OK applied the heartbeat";
}

// The program's own boxes, as qvnx-console installs them: each box that comes is answered with
// Return, and the window it belonged to is recorded.
class AnsweredBoxes {
 public:
  explicit AnsweredBoxes(ConsoleWindow& window) : prompter_(&window) {
    previous_ = qvnx::console::SetPrompter(&prompter_);
    Watch();
  }
  ~AnsweredBoxes() {
    stop_ = true;
    qvnx::console::SetPrompter(previous_);
  }
  struct Box {
    std::string text;
    QPointer<QWidget> owner;
  };
  std::vector<Box> boxes;

 private:
  void Watch() {
    QTimer::singleShot(20, [this, alive = QPointer<QObject>(&guard_)] {
      if (alive.isNull() || stop_) return;
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        boxes.push_back({box->text().toStdString(), box->parentWidget()});
        QTest::keyClick(box, Qt::Key_Return);
      }
      Watch();
    });
  }
  qvnx::console::QtPrompter prompter_;
  qvnx::console::Prompter* previous_ = nullptr;
  QObject guard_;
  bool stop_ = false;
};

// Keys sent to no widget go where the keyboard is: the focus widget of the active window.
QWidget* const kKeyboard = nullptr;

// After a box the keyboard is back in the sheet it came from: the refused value's field takes the
// next keys, and after Apply's restart notice Return presses the sheet's OK.
TEST_F(ConnectorSheetWindow, AfterItsBoxesTheKeyboardIsInTheSheet) {
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    OpenSheet open(core);
    ASSERT_NE(open.sheet(), nullptr);
    AnsweredBoxes answered(open.window());
    auto* heartbeat = open.sheet()->findChild<QLineEdit*>(Id(IDC_HEARTBEAT));
    ASSERT_NE(heartbeat, nullptr);
    heartbeat->setFocus();
    heartbeat->selectAll();
    QTest::keyClick(kKeyboard, Qt::Key_Backspace);
    open.ShowTab("Logging");
    ASSERT_EQ(answered.boxes.size(), 1u);
    EXPECT_EQ(answered.boxes[0].text, "Please enter an unsigned integer.");
    EXPECT_EQ(answered.boxes[0].owner, open.sheet()) << "the box belongs to the sheet";
    ASSERT_EQ(QApplication::activeWindow(), open.sheet());
    QTest::keyClicks(kKeyboard, "7");
    EXPECT_EQ(heartbeat->text().toStdString(), "7") << "the keys land in the refused field";

    QTest::mouseClick(open.Button(QDialogButtonBox::Apply), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(answered.boxes.size(), 2u);
    EXPECT_EQ(answered.boxes[1].text, kRestartWarning);
    EXPECT_EQ(answered.boxes[1].owner, open.sheet());
    ASSERT_EQ(QApplication::activeWindow(), open.sheet());
    QTest::keyClick(kKeyboard, Qt::Key_Return);
    EXPECT_TRUE(open.sheet() == nullptr || !open.sheet()->isVisible()) << "Return pressed OK";
  }
  core.Shutdown();
  EXPECT_EQ(StoredLines().at(24), "7");
}

// A box raised right after a dialog of the sheet closed (the refusal of a row the Edit Addressing
// dialog gave), while no window is active yet, belongs to the sheet all the same.
TEST_F(ConnectorSheetWindow, ABoxRightAfterADialogBelongsToTheSheet) {
  qvnx::console::TrackWindowActivation();  // as the program does before its first window
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    OpenSheet open(core);
    ASSERT_NE(open.sheet(), nullptr);
    AnsweredBoxes answered(open.window());
    QWidget* page = open.ShowTab("Address Space");
    AnswerNextDialog({{IDC_EA_ADDRESS, "*"}, {IDC_EA_COST, "1"}});
    Click(page, IDC_AS_ADD);
    QApplication::processEvents();
    ASSERT_EQ(answered.boxes.size(), 1u);
    EXPECT_EQ(answered.boxes[0].text, "The address * with cost 1 is already in the address space.");
    EXPECT_EQ(answered.boxes[0].owner, open.sheet());
    EXPECT_EQ(QApplication::activeWindow(), open.sheet());
  }
  core.Shutdown();
}

}  // namespace
