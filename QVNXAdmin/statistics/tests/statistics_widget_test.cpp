// The Qt statistics dialog under the offscreen platform: the list shows the rows, Reset follows a click
// in the list, a reset of selected rows shows zeros, and Escape asks the reset question without closing.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QPushButton>
#include <QTableWidget>
#include <QKeyEvent>
#include <QApplication>

#include "QVNXAdmin/statistics/statistics_dialog_qt.h"
#include "platform/console/mmc.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"
#include "tests/support/temp_root.h"

namespace {

namespace fs = std::filesystem;
using qvnxadmin::statistics::QtStatisticsDialog;

// Answers each state query with success and state 4, so the state column reads "Running" for both
// servers and the test depends on the counters alone. The fixture writes the files before the
// dialog is built, and the dialog reads them through this query. The test then acts on the list,
// the button and the keyboard, and compares the cells and the recorded boxes.
uint32_t AllRunning(const std::string&, const std::string&, uint32_t& state) {
  state = 4;
  return 0;
}

class StatisticsWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Qt needs its application object before the first widget is constructed.
    qvnx::console::testing::App();
    fs::create_directories(root_.path() / "shares" / "primary" / "QuorvaneEX");
    // Written in reverse order, so that the sorted list differs from the order of writing.
    for (const char* server : {"SRV2", "SRV1"}) {
      MessageStatistics service(server);
      service.SetServer("PRIMARY");
      service.AddRecipient(true);
      service.AddRecipient(false);
      // 3 busy and 1 idle second make 1 of 4, the 25% expected in the list.
      service.AddBusySeconds(3);
      service.AddIdleSeconds(1);
      ASSERT_EQ(service.Save(), 0u);
    }
  }

  // Needs an item in each cell of the row, since QTableWidget::item returns null for a cell that
  // was never set.
  static std::vector<std::string> Row(QTableWidget* list, int row) {
    std::vector<std::string> texts;
    for (int c = 0; c < list->columnCount(); ++c) texts.push_back(list->item(row, c)->text().toStdString());
    return texts;
  }

  qvnx::testing::TempRoot root_;
  // The dialog keeps a reference to the prompter, so it is a fixture member and outlives the
  // dialog in the test body.
  qvnx::console::ScriptedPrompter prompter_;
};

TEST_F(StatisticsWidgetTest, ListResetAndEscape) {
  QtStatisticsDialog dialog(nullptr, prompter_, "PRIMARY", AllRunning);
  dialog.show();
  QTableWidget* list = dialog.findChild<QTableWidget*>("1020");
  ASSERT_EQ(list, dialog.list());
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(list->horizontalHeaderItem(5)->text().toStdString(), "Idle Time");
  EXPECT_EQ(Row(list, 0), (std::vector<std::string>{"SRV1", "Running", "2", "1", "1", "25%"}));
  EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"SRV2", "Running", "2", "1", "1", "25%"}));
  QPushButton* reset = dialog.findChild<QPushButton*>("2");
  ASSERT_NE(reset, nullptr);
  EXPECT_FALSE(reset->isEnabled());

  list->selectRow(1);
  // Selecting by code sends no click, and the button follows the click, so the signal is emitted
  // by hand.
  emit list->cellClicked(1, 0);
  EXPECT_TRUE(reset->isEnabled());
  // No answer is queued for this question; the zeros expected below rest on what the scripted
  // prompter replies by default.
  reset->click();
  ASSERT_EQ(prompter_.boxes.size(), 1u);
  EXPECT_EQ(Row(list, 0)[2], "2");
  EXPECT_EQ(Row(list, 1), (std::vector<std::string>{"SRV2", "Running", "0", "0", "0", "100%"}));
  EXPECT_FALSE(reset->isEnabled());

  // Escape is the reset, and the dialog stays open.
  list->selectRow(0);
  // With No the counters stay at 2, so a second box with unchanged rows proves that Escape asked
  // and did nothing more.
  prompter_.answers = {IDNO};
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // QDialog turns Escape into reject(), which the dialog overrides with Reset(). sendEvent returns
  // after the handling is done, so the box can be checked on the next line.
  QApplication::sendEvent(&dialog, &escape);
  ASSERT_EQ(prompter_.boxes.size(), 2u);
  EXPECT_EQ(prompter_.boxes[1].caption, "Reset Data");
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(Row(list, 0)[2], "2");

  const char* dir = std::getenv("QVNX_SCREENSHOT_DIR");
  // The environment variable wins over the build directory compiled in; the picture is written on
  // each run, and a failed save fails the test.
  const QString shot = QString(dir != nullptr ? dir : QVNX_BINARY_ROOT) + "/statistics-dialog.png";
  EXPECT_TRUE(dialog.grab().save(shot, "PNG"));
}

}  // namespace
