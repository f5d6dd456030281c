// The connector's property sheet on screen (offscreen platform): the General page's fields, an edit
// typed into one of them and applied through the sheet's Apply button, and a screenshot of the sheet
// (connector-general-page.png in $QVNX_SCREENSHOT_DIR, or in the build tree).

#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/pages/page_general.h"
#include "QVNXAdmin/tests/sheet_host.h"
#include "QVNXConsole/host/property_sheet_dialog.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"
#include "platform/directory/memory_directory.h"
#include "tests/support/temp_root.h"

namespace {

using namespace qvnxadmin;

// This path lies under the configuration naming context that the test sets on the directory, so
// the two have to change together.
constexpr const char* kConnector =
    "LDAP://CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration,"
    "DC=quorvane,DC=test";

// Sends one key press per character straight to the widget, so neither keyboard focus nor a
// running event loop is needed. The key code is 0 because a line edit inserts the event's text,
// not its key.
void Type(QWidget* target, const QString& text) {
  for (QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
  }
}

TEST(GeneralPageWidget, TypedValuesApplyAndTheSheetIsShown) {
  qvnx::console::testing::App();
  qvnx::testing::TempRoot root;
  auto directory = std::make_shared<qvnx::directory::MemoryDirectory>();
  directory->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
  std::string error;
  ASSERT_TRUE(directory->LoadLdifFile(QVNX_SOURCE_ROOT "/tests/fixtures/ldap/seed.ldif", &error)) << error;
  // Locals are destroyed in reverse order, so declaring this before the node and the host keeps it
  // in place until both are gone.
  qvnx::directory::ScopedProvider use(directory);
  qvnx::console::ScriptedPrompter prompter;

  CGWNode node(kConnector);
  test_support::SheetHost host;
  ASSERT_EQ(host.Open(node), S_OK);
  auto* dialog = new qvnx::console::PropertySheetDialog(host.model.get(), nullptr, nullptr);
  dialog->show();

  // Fields are found by object name, which is the control's ID written in decimal.
  auto* retries = dialog->findChild<QLineEdit*>(QString::number(IDC_MAX_RETRIES));
  auto* server = dialog->findChild<QLineEdit*>(QString::number(IDC_PRIMARY_SERVER));
  ASSERT_NE(retries, nullptr);
  ASSERT_NE(server, nullptr);
  EXPECT_EQ(retries->text(), "5");
  EXPECT_EQ(server->text(), "SRV1");
  EXPECT_EQ(dialog->findChild<QLineEdit*>(QString::number(IDC_AUTO_EXPORT_TIME))->text(), "12:00AM");

  // With the old value selected, the typed 12 replaces the 5 instead of being added to it.
  retries->selectAll();
  Type(retries, "12");
  QPushButton* apply = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Apply);
  ASSERT_TRUE(apply->isEnabled()) << "the edit marked the page changed";

  const char* dir = std::getenv("QVNX_SCREENSHOT_DIR");
  const QString shot = QString(dir != nullptr ? dir : QVNX_BINARY_ROOT) + "/connector-general-page.png";
  dialog->resize(620, dialog->sizeHint().height());
  // Grabbed before Apply is clicked, so the picture shows the typed 12 while the button is still
  // enabled.
  ASSERT_TRUE(dialog->grab().save(shot, "PNG"));

  apply->click();
  EXPECT_EQ(node.Settings().Config.RetryCounter, "12");
  // Applying the edit raises exactly one message box, the restart warning, which the prompter
  // records.
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, kRestartWarning);
  EXPECT_FALSE(apply->isEnabled());

  dialog->close();
  // Deferred deletions wait for an event loop, which this test never runs, so they are flushed
  // here while the host's model still exists.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
