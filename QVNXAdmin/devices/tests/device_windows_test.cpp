// The device commands' windows without a directory: the file dialogs' texts in Qt form, and the Qt
// progress window (offscreen) with its edit 1002.

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>

#include "QVNXAdmin/devices/device_export_command.h"
#include "QVNXAdmin/devices/device_import_command.h"
#include "QVNXAdmin/devices/device_windows_qt.h"
#include "platform/console/host/tests/qt_test_env.h"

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
