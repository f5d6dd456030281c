// The connector's Connection Queue in qvnx-console's window: the registered snap-in asks the service's
// state (a connector run in console mode, whose socket an RPC server of this test serves) and reads its
// call list; the taskpad's list shows the columns and the rows the snap-in inserted.

#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <sstream>

#include <gtest/gtest.h>
#include <unistd.h>

#include "QVNXAdmin/tests/widgets/connector_node.h"
#include "QVNXConsole/host/console_window.h"
#include "QVNXConsole/tools/regsvr.h"
#include "common/rpc/interface_stubs.h"
#include "common/rpc/qvnx_interfaces.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/console/tests/qt_test_env.h"
#include "platform/registry/registry.h"
#include "platform/rpc/server.h"
#include "tests/support/slapd_fixture.h"

namespace {

using namespace qvnx::console;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;


// One row of the queue. The list shows type 1 as "Alphanumeric" and type 0 as "Numeric".
struct Call {
  std::string address, port;
  int32_t pages, type;
};

// A call list with fixed content, so Snapshot has nothing to collect and the count is the same on
// each call.
class TwoCalls : public ICallList {
 public:
  HRESULT Snapshot() override { return S_OK; }
  HRESULT GetCount(int32_t* count) override {
    *count = static_cast<int32_t>(kCalls.size());
    return S_OK;
  }
  HRESULT GetCall(int index, std::string* address, std::string* port, int32_t* pages, int32_t* type) override {
    // With two rows, indexes 0 and 1 are answered; -1 or 2 gives kGetCallNoSuchRow and leaves the
    // outputs untouched.
    if (index < 0 || index >= static_cast<int>(kCalls.size())) return kGetCallNoSuchRow;
    *address = kCalls[index].address;
    *port = kCalls[index].port;
    *pages = kCalls[index].pages;
    *type = kCalls[index].type;
    return S_OK;
  }
  // Static, so that the test compares the window with the very rows the server hands out. The two
  // rows differ in every field, which exposes a swapped row or column.
  static inline const std::vector<Call> kCalls = {{"A/TAP:5551234/123///80/0/0", "COM1", 2, 1},
                                                  {"N/SNPP:pager.test/777", "socket", 1, 0}};
};

// Puts the list behind the RPC server: InvokeCallList turns a method name and its values into a
// call on calls_.
class CallListObject : public qvnx::rpc::ServerObject {
 public:
  HRESULT Invoke(const std::string& method, const qvnx::rpc::Values& in, qvnx::rpc::Values& out) override {
    return InvokeCallList(calls_, method, in, out);
  }

 private:
  TwoCalls calls_;
};

// A failed ASSERT leaves only this helper, but called from SetUp it still keeps the test body from
// running.
void SetValue(Hive hive, const std::string& path, const char* name, const std::string& text) {
  RegKey key;
  ASSERT_EQ(key.Create(hive, path), 0u) << path;
  ASSERT_EQ(key.SetString(name, text), 0u) << path;
}

// Builds the surroundings from the bottom up: directory, Qt application, snap-in registration,
// registry values, and last the server that answers for the service.
class ConnectionQueueWindow : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    qvnx::console::testing::App();
    std::ostringstream out, err;
    ASSERT_EQ(RunRegsvr({QVNXADMIN_PLUGIN}, out, err), 0) << err.str();
    // The connector's computer is this one; its status class is served by the service "QuorvaneEX".
    SetValue(Hive::kLocalMachine, "SOFTWARE\\Quorvane\\Shares", "LocalServerName", "SRV1");
    const std::string clsid(kClsidCQVNXStatus);
    // Two steps lead from the class to its service: the class key names an AppID, and that AppID's
    // key names the LocalService. The class id doubles as the AppID here, and the service name has
    // to match options.service_name below.
    SetValue(Hive::kClassesRoot, "CLSID\\" + clsid, "AppID", clsid);
    SetValue(Hive::kClassesRoot, "AppID\\" + clsid, "LocalService", "QuorvaneEX");
    // Registered before Start, so the class is known from the first request on. Each activation
    // gets an object of its own, and interfaces other than ICallList are refused.
    server_.RegisterClassObject(CLSID_CQVNXStatus, [](const IID& iid,
                                                      std::unique_ptr<qvnx::rpc::ServerObject>& object) -> HRESULT {
      if (!(iid == IID_ICallList)) return E_NOINTERFACE;
      object = std::make_unique<CallListObject>();
      return S_OK;
    });
    qvnx::rpc::ServerOptions options;
    options.service_name = "QuorvaneEX";
    // Client and server share this process, so the caller's user id is the one given here.
    options.access.own_uid = ::getuid();
    ASSERT_EQ(server_.Start(options), S_OK);
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, so Stop can be reached without a
    // Start.
    server_.Stop();
    SlapdFixture::TearDown();
  }

  qvnx::rpc::Server server_;
};

TEST_F(ConnectionQueueWindow, TheTaskpadListsTheCallsOfAConsoleModeConnector) {
  // Declared before the core and the window, so it outlives both and can take a box raised while
  // they close.
  ScriptedPrompter prompter;
  ExtensionManager manager;
  ConsoleCore core(manager);
  {
    // The inner block destroys the window, which was built on the core, before core.Shutdown runs.
    ConsoleWindow window(core);
    QTreeWidgetItem* node = qvnxadmin::widgettest::ShowConnectorNode(window, core);
    ASSERT_NE(node, nullptr);
    // Selecting the node is what makes the snap-in query the service and fill the list, so the
    // checks come after it.
    window.scope_tree()->setCurrentItem(node);

    // The message is evaluated only on failure, so boxes[0] is not touched while the vector is
    // empty.
    EXPECT_TRUE(prompter.boxes.empty()) << "the service's state was known: " << prompter.boxes[0].text;
    QTreeWidget* list = window.listpad_list();
    ASSERT_TRUE(list->isVisible());
    QStringList headers;
    for (int i = 0; i < list->columnCount(); ++i) headers << list->headerItem()->text(i);
    EXPECT_EQ(headers.size(), 4) << headers.join("|").toStdString();
    ASSERT_EQ(list->topLevelItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
      // The columns are address, type, port and pages, which is not the order of Call's fields.
      // Row 0 must read "COM1" in column 2 and 2 in column 3.
      EXPECT_EQ(list->topLevelItem(row)->text(0).toStdString(), TwoCalls::kCalls[row].address) << row;
      EXPECT_EQ(list->topLevelItem(row)->text(2).toStdString(), TwoCalls::kCalls[row].port) << row;
      EXPECT_EQ(list->topLevelItem(row)->text(3).toInt(), TwoCalls::kCalls[row].pages) << row;
    }
    EXPECT_EQ(list->topLevelItem(0)->text(1), "Alphanumeric");
    EXPECT_EQ(list->topLevelItem(1)->text(1), "Numeric");
    // The task button reads the queue again (and the pane it sits on is rebuilt meanwhile).
    QPushButton* refresh = nullptr;
    for (QPushButton* b : window.findChildren<QPushButton*>()) {
      if (b->text() == "Refresh Queue") refresh = b;
    }
    ASSERT_NE(refresh, nullptr);
    // Handles pending layout and show events first, as the click needs a button that is on screen.
    QApplication::processEvents();
    ASSERT_TRUE(refresh->isVisible());
    QTest::mouseClick(refresh, Qt::LeftButton);
    QApplication::processEvents();
    // Fetched again because the rebuilt pane may have replaced the list widget. Two rows, not
    // four, show that a refresh replaces the rows instead of appending to them.
    list = window.listpad_list();
    EXPECT_EQ(list->topLevelItemCount(), 2);
    const char* dir = std::getenv("QVNX_SCREENSHOT_DIR");
    window.grab().save(QString(dir != nullptr ? dir : QVNX_BINARY_ROOT) + "/connection-queue.png", "PNG");
  }
  core.Shutdown();
}

}  // namespace
