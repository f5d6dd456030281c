// The console window driven offscreen against a private slapd: the administration snap-in, registered
// with qvnx-regsvr, is loaded through its registry keys when the connectors container expands; the
// connector node appears in the tree with its name and image; the library can be unloaded once the
// console released it. The window is saved as a screenshot (console-window.png in the build tree).

#include "QVNXConsole/host/console_window.h"

#include <sstream>

#include <QHeaderView>
#include <QStatusBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "QVNXConsole/tools/regsvr.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"
#include "tests/support/slapd_fixture.h"

namespace {

using namespace qvnx::console;

constexpr CLSID kAdminSnapin = {0xF4980923, 0xCAB7, 0x43AE, {0x9E, 0xC5, 0x8F, 0x36, 0xF6, 0xA5, 0x4D, 0x96}};

class ConsoleWindowTest : public qvnx::testing::SlapdFixture {};

TEST_F(ConsoleWindowTest, ExpandsTheConnectorsContainerThroughTheRegisteredPlugin) {
  qvnx::console::testing::App();
  std::ostringstream out, err;
  ASSERT_EQ(RunRegsvr({QVNXADMIN_PLUGIN}, out, err), 0) << err.str();
  ScriptedPrompter prompter;
  ExtensionManager manager;
  {
    ConsoleCore core(manager);
    ConsoleWindow window(core);
    core.AddRoots();
    window.show();
    ASSERT_TRUE(window.ShowPath("Exchange System Manager/First Organization/Administrative Groups/"
                                "First Administrative Group/Routing Groups/First Routing Group/Connectors"))
        << core.last_error();
    QTreeWidgetItem* connectors = window.scope_tree()->currentItem();
    ASSERT_NE(connectors, nullptr);
    EXPECT_EQ(connectors->text(0), "Connectors");
    ASSERT_EQ(connectors->childCount(), 1);
    QTreeWidgetItem* node = connectors->child(0);
    EXPECT_EQ(node->text(0), "Quorvane/ex Text Messaging Connector (SRV1)");
    EXPECT_FALSE(node->icon(0).isNull()) << "the node shows image 0 of the snap-in's strip";
    ASSERT_EQ(window.result_list()->topLevelItemCount(), 1) << "the container lists its child";
    EXPECT_EQ(window.result_list()->topLevelItem(0)->text(0), node->text(0));
    EXPECT_EQ(manager.CanUnloadNow(kAdminSnapin), S_FALSE);

    const QString shot = QString(QVNX_BINARY_ROOT) + "/console-window.png";
    ASSERT_TRUE(window.grab().save(shot, "PNG"));
    EXPECT_GT(QImage(shot).width(), 400);

    prompter.answers = {IDNO};  // the service's state on SRV1 is unknown: its queue is not read
    window.scope_tree()->setCurrentItem(node);
    EXPECT_EQ(core.selected(), static_cast<HSCOPEITEM>(node->data(0, Qt::UserRole + 1).value<qlonglong>()));
    // Shut down while the container, whose list shows the snap-in's row, is selected.
    window.scope_tree()->setCurrentItem(connectors);
    core.Shutdown();
    EXPECT_EQ(connectors->childCount(), 0) << "the snap-in's node left the tree with it";
    EXPECT_EQ(manager.CanUnloadNow(kAdminSnapin), S_OK);
  }
  EXPECT_EQ(manager.UnloadUnused(), 1);
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text.rfind("Unable to determine state of the QuorvaneEX service on SRV1.", 0), 0u);
}

// A container clicked while the directory is down shows nothing and the status bar says why in words; once the
// directory answers again, the next click reads it (no F5 needed). A pane without an item shows no
// column header.
TEST_F(ConsoleWindowTest, AContainerReadWhileTheDirectoryIsDownIsReadAgainAtTheNextSelect) {
  qvnx::console::testing::App();
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    ConsoleWindow window(core);
    core.AddRoots();
    window.show();
    EXPECT_TRUE(window.result_list()->isHeaderHidden()) << "nothing selected: no header (Qt would show \"1\")";
    ASSERT_TRUE(window.ShowPath("Active Directory Users and Computers")) << core.last_error();
    QTreeWidgetItem* root = window.scope_tree()->currentItem();
    ASSERT_EQ(root->childCount(), 1);
    QTreeWidgetItem* domain = root->child(0);
    EXPECT_EQ(domain->text(0), "quorvane.test");

    slapd().Stop();
    window.scope_tree()->setCurrentItem(domain);
    EXPECT_EQ(domain->childCount(), 0);
    EXPECT_EQ(window.result_list()->topLevelItemCount(), 0);
    EXPECT_NE(window.statusBar()->currentMessage().toStdString().find(
                  "cannot read below DC=quorvane,DC=test: the directory did not answer (0x"),
              std::string::npos)
        << window.statusBar()->currentMessage().toStdString();

    std::string error;
    ASSERT_TRUE(slapd().Start(false, &error)) << error;
    window.scope_tree()->setCurrentItem(root);
    window.scope_tree()->setCurrentItem(domain);
    EXPECT_GT(domain->childCount(), 0) << "the containers are read at this select";
    QStringList names;
    for (int i = 0; i < window.result_list()->topLevelItemCount(); ++i) {
      names << window.result_list()->topLevelItem(i)->text(0);
    }
    EXPECT_TRUE(names.contains("Users")) << names.join(", ").toStdString();
    EXPECT_TRUE(window.statusBar()->currentMessage().isEmpty()) << window.statusBar()->currentMessage().toStdString();
    EXPECT_FALSE(window.result_list()->isHeaderHidden());
    EXPECT_EQ(window.result_list()->headerItem()->text(0), "Name");
  }
  core.Shutdown();
}

}  // namespace
