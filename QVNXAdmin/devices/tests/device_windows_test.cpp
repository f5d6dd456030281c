// The device commands' windows without a directory: the file dialogs' texts in Qt form, and the Qt
// progress window (offscreen) with its edit 1002.

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QTimer>
#include <QLabel>
#include <QLineEdit>

#include "QVNXAdmin/devices/device_export_command.h"
#include "QVNXAdmin/devices/device_import_command.h"
#include "QVNXAdmin/devices/device_windows_qt.h"
#include "platform/console/tests/qt_test_env.h"

namespace {

using namespace qvnxadmin::devices;

TEST(DeviceWindowsTest, FileDialogsAndTheirQtFilters) {
  struct Row {
    std::string filter;
    std::string want;
  };
  const std::vector<Row> rows = {
      {ExportFileDialog().Filter, "Comma Delimited (*.csv)"},
      {ImportFileDialog().Filter, "Comma Delimited (*.csv)"},
      {"Text|*.txt|All (*.*)|*.*||", "Text (*.txt);;All (*.*)"},
      {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(QtFileFilter(r.filter), r.want) << r.filter;
  EXPECT_EQ(ExportFileDialog().Title, "Export Device List To");
  EXPECT_TRUE(ExportFileDialog().Save);
  EXPECT_EQ(ImportFileDialog().Title, "Import Device List From");
  EXPECT_FALSE(ImportFileDialog().Save);
}

TEST(DeviceWindowsTest, ProgressWindowShowsTheDeviceBeingProcessed) {
  qvnx::console::testing::App();
  QtDeviceCommandWindows windows(nullptr);
  windows.OpenProgress(ImportProgressWindow());
  QDialog* dialog = windows.progress();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->windowTitle().toStdString(), "Import Text Message Device List");
  std::vector<std::string> labels;
  for (QLabel* l : dialog->findChildren<QLabel*>()) labels.push_back(l->text().toStdString());
  EXPECT_EQ(labels, (std::vector<std::string>{"Importing devices from file...", "Now Processing"}));
  QLineEdit* edit = dialog->findChild<QLineEdit*>("1002");
  ASSERT_NE(edit, nullptr);
  EXPECT_TRUE(edit->isReadOnly());
  windows.UpdateProgress("Caf\xE9 Pager");  // Windows-1252 in, Unicode shown
  EXPECT_EQ(edit->text(), QString::fromUtf8("Caf\xC3\xA9 Pager"));
  windows.SetWaitCursor(true);
  windows.SetWaitCursor(false);
  windows.CloseProgress();
  EXPECT_EQ(windows.progress(), nullptr);
}

}  // namespace

namespace {

// The export's work runs off the console's thread: while it runs, the console's thread handles the
// events posted to it (the work waits for one), the work's boxes are shown on the console's thread,
// and the progress window ends on the last device the work reported.
TEST(DeviceWindowsTest, BusyWorkLeavesTheConsolesThreadFree) {
  qvnx::console::testing::App();
  QtDeviceCommandWindows windows(nullptr);
  windows.OpenProgress(ExportProgressWindow());
  const std::thread::id console_thread = std::this_thread::get_id();
  std::promise<void> handled;
  QTimer::singleShot(0, [&handled] { handled.set_value(); });
  std::thread::id box_thread;
  const HRESULT hr = windows.RunBusy([&] {
    if (std::this_thread::get_id() == console_thread) return E_UNEXPECTED;  // it would wait for itself
    if (handled.get_future().wait_for(std::chrono::seconds(30)) != std::future_status::ready) return E_FAIL;
    for (int i = 0; i < 1000; ++i) windows.UpdateProgress("CN=Pager " + std::to_string(i));
    windows.OnWindowThread([&] { box_thread = std::this_thread::get_id(); });
    return S_OK;
  });
  EXPECT_EQ(hr, S_OK) << "the console's thread handled no event while the work ran";
  EXPECT_EQ(box_thread, console_thread);
  EXPECT_EQ(windows.progress()->findChild<QLineEdit*>("1002")->text().toStdString(), "CN=Pager 999");
  windows.CloseProgress();
}

// Escape and the window's close button leave the progress window up while the work runs: nothing else
// would show that the command goes on, and the windows below would take input again.
TEST(DeviceWindowsTest, TheProgressWindowStaysUntilTheWorkReturns) {
  qvnx::console::testing::App();
  QtDeviceCommandWindows windows(nullptr);
  windows.OpenProgress(ExportProgressWindow());
  QDialog* dialog = windows.progress();
  bool visible_after_escape = false, visible_after_close = false;
  const HRESULT hr = windows.RunBusy([&] {
    windows.OnWindowThread([&] {
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(dialog, &escape);
      visible_after_escape = dialog->isVisible();
      dialog->close();
      visible_after_close = dialog->isVisible();
    });
    return S_OK;
  });
  EXPECT_EQ(hr, S_OK);
  EXPECT_TRUE(visible_after_escape);
  EXPECT_TRUE(visible_after_close);
  EXPECT_TRUE(dialog->isVisible());
  windows.CloseProgress();
  EXPECT_EQ(windows.progress(), nullptr);
}

}  // namespace
