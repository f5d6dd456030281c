// The device page's widget (offscreen) over an in-memory directory: the widgets show the page's
// controls by id, the user's clicks reach the page's rules, and a screenshot of the filled page is
// saved (device-page.png in the build tree; docs/device-page.png is a copy).

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "common/devicepage/hour_grid.h"
#include "common/devicepage/page_ids.h"
#include "common/devicepage/tests/page_fixture.h"
#include "platform/console/tests/qt_test_env.h"

namespace devicepage_test {
namespace {

namespace ids = devicepage::ids;
using qvnx::directory::Value;

// Each control's widget has its numeric id, written in decimal, as its Qt object name. The result
// is null unless a descendant has both that name and the class W, so W must fit the kind of
// control.
template <typename W>
W* Find(QWidget* root, int id) {
  return root->findChild<W*>(QString::number(id));
}

TEST_F(PageTest, TheWidgetBindsTheControlsAndShowsTheDevice) {
  qvnx::console::testing::App();
  Providers({{"Acme Paging", "TAP:5551212:1200::0:80;SNPP:snpp.example:444:0:0:::160", 160}, {"Beep Co", "5550000", 80}});
  Contact({{"targetAddress", {Value::String("PAGE:new")}},
           {"extensionData",
            {Value::Octets("QVNXRD:5551234~5551234~~~5551234@sms/TAP:5551212:1200::0:80;SNPP:snpp.example:444:0:0:::160;"
                           "SMTP:%p@sms.example:160/17/300//160/8/2/*/Alphanumeric/Acme Paging/7/0/3ff00/0/1/0/")}},
           {"extensionAttribute1", {Value::String("1,CN=User (One),CN=Users,DC=quorvane,DC=test")}}});
  auto& page = Open();
  std::unique_ptr<QWidget> widget(page.CreateWidget(nullptr));
  widget->resize(640, 720);
  widget->show();

  EXPECT_EQ(Find<QComboBox>(widget.get(), ids::kService)->currentText(), "Acme Paging");
  EXPECT_EQ(Find<QListWidget>(widget.get(), ids::kAccessList)->count(), 3);
  // The stored PIN list splits at each ~ into 5551234, 5551234, two empty slots and 5551234@sms,
  // so index 4 shows the last.
  EXPECT_EQ(Find<QLineEdit>(widget.get(), ids::kPins[4])->text(), "5551234@sms");
  EXPECT_TRUE(Find<QLineEdit>(widget.get(), ids::kPins[4])->isEnabled());
  // extensionAttribute1 holds the user's DN after "1,"; the box shows that entry's displayName
  // instead.
  EXPECT_EQ(Find<QTextEdit>(widget.get(), ids::kReminderSender)->toPlainText(), "Alice (Ops)");
  EXPECT_TRUE(Find<QCheckBox>(widget.get(), ids::kOutOfOffice)->isChecked());
  EXPECT_FALSE(Find<QPushButton>(widget.get(), ids::kDelete)->isEnabled());
  // Saved before the clicks below, so the picture shows the device as loaded.
  EXPECT_TRUE(widget->grab().save(QString(QVNX_BINARY_ROOT) + "/device-page.png", "PNG"));

  // The stored weekend mask is 0; one click sets all 24 hour bits, ffffff.
  Find<QPushButton>(widget.get(), ids::kWeekends)->click();
  EXPECT_EQ(devicepage::RowMask(page.controls(), devicepage::HourRow::kWeekends), 0xffffffu);
  // Clearing this box disables the separate PIN field without emptying it, yet OnApply then stores
  // just the single 5551234.
  Find<QCheckBox>(widget.get(), ids::kDifferentPins)->click();
  EXPECT_FALSE(Find<QLineEdit>(widget.get(), ids::kPins[4])->isEnabled());
  EXPECT_EQ(Find<QLineEdit>(widget.get(), ids::kPins[4])->text(), "5551234@sms") << "the text stays";
  // Row 2 is the SMTP entry. Up swaps it with the SNPP entry at row 1, and the selection moves
  // along with it.
  Find<QListWidget>(widget.get(), ids::kAccessList)->setCurrentRow(2);
  EXPECT_TRUE(Find<QPushButton>(widget.get(), ids::kDelete)->isEnabled());
  Find<QPushButton>(widget.get(), ids::kUp)->click();
  EXPECT_EQ(page.access_entries()[1], "SMTP:%p@sms.example:160");
  EXPECT_EQ(Find<QListWidget>(widget.get(), ids::kAccessList)->currentRow(), 1);
  // Tab in the reminder user's name moves on; it does not become part of the name.
  QTextEdit* reminder = Find<QTextEdit>(widget.get(), ids::kReminderSender);
  reminder->setFocus();
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  QApplication::sendEvent(reminder, &tab);
  EXPECT_EQ(reminder->toPlainText(), "Alice (Ops)");
  EXPECT_EQ(page.controls().Text(ids::kReminderSender), "Alice (Ops)");
  Find<QLineEdit>(widget.get(), ids::kCounter)->setText("42");
  EXPECT_EQ(page.controls().Text(ids::kCounter), "42");
  // The page keeps the edited values in its own controls, so OnApply works with the widget already
  // destroyed.
  widget.reset();
  page.OnApply();
  EXPECT_TRUE(prompter_.boxes.empty());
  // Against the loaded text, the PIN list is down to one, SMTP precedes SNPP, the counter went
  // from 17 to 42 and the weekend mask from 0 to ffffff.
  EXPECT_EQ(Values("extensionData").at(0),
            "QVNXRD:5551234/TAP:5551212:1200::0:80;SMTP:%p@sms.example:160;SNPP:snpp.example:444:0:0:::160/42/300//160/8/2/*/"
            "Alphanumeric/Acme Paging/7/0/3ff00/ffffff/1/0/");
}

}  // namespace
}  // namespace devicepage_test
