// The five pages against a real directory: each page applied on a connector node, the node saved to
// the connector object on slapd, and the connector service's own reader (LoadConfiguration in Exchange
// mode) taking the new values. Each page's save changes exactly that page's lines of the stored text.

#include <gtest/gtest.h>

#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/pages/page_address_space.h"
#include "QVNXAdmin/pages/page_logging.h"
#include "QVNXAdmin/pages/page_modems.h"
#include "QVNXAdmin/pages/page_notification.h"
#include "QVNXAdmin/pages/page_reminders.h"
#include "QVNXAdmin/pages/tests/page_test_support.h"
#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/connector_object.h"
#include "QVNXGateway/config/registry_readers.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "platform/share/share_file.h"
#include "platform/share/shares.h"
#include "tests/support/slapd_fixture.h"

namespace qvnxadmin {
namespace {

// The connector's name relative to the domain. SetUp stores it in this form as ADPath, while the
// node is bound through the full path below.
const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
// Built from kConnectorRdns, so it has to stay below it: namespace-scope objects of one file are
// initialized in the order they are defined.
const std::string kConnectorPath = "LDAP://" + kConnectorRdns + ",DC=quorvane,DC=test";

class PagesServiceTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    qvnx::registry::RegKey params;
    // The key belongs to the service name that StoredLines later passes to
    // ReadConnectorConfiguration. A failed ASSERT here leaves node_ null, and the test body is
    // then not run.
    ASSERT_EQ(params.Create(qvnx::registry::Hive::kLocalMachine, ServiceKeyPath("QuorvaneEX", "Parameters")),
              ERROR_SUCCESS);
    ASSERT_EQ(params.SetString("ADPath", kConnectorRdns), ERROR_SUCCESS);
    node_ = std::make_unique<CGWNode>(kConnectorPath);
    node_->SaveConfig();  // a complete "10.0" text to compare against
  }

  // The stored text, split into lines, as the service reads it from the object.
  std::vector<std::string> StoredLines() {
    std::string text, type;
    // EXPECT rather than ASSERT, because a fatal assertion can only return from a void function.
    // After a failed read the loop below still runs on whatever text holds.
    EXPECT_EQ(ReadConnectorConfiguration("QuorvaneEX", text, type), S_OK);
    std::vector<std::string> lines;
    std::string line;
    while (config::GetNextConfigLine(text, line)) lines.push_back(line);
    return lines;
  }
  // Compares by zero-based position, not by content: {x, y} against {x, z, w} gives {1, 2}. A line
  // inserted in the middle would therefore mark the lines shifted after it as well. The size
  // checks come first so that a[i] and b[i] are not read past the shorter list.
  std::set<int> Changed(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    std::set<int> out;
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
      if (i >= a.size() || i >= b.size() || a[i] != b[i]) out.insert(static_cast<int>(i));
    }
    return out;
  }
  // Shows, edits (`edit`) and applies one page, then saves the node as the console does on the
  // property change. Returns the lines the save changed.
  template <class Page>
  std::set<int> ApplyPage(Page& page, const std::function<void(Page&)>& edit) {
    // Taken before the page is shown, so that a change made merely by initializing the page would
    // count as well.
    std::vector<std::string> before = StoredLines();
    page.OnInitDialog();
    edit(page);
    EXPECT_TRUE(page.OnKillActive());
    EXPECT_TRUE(page.OnApply());
    // The page writes into the node's settings, not into the directory. Without this save the
    // second read would return the old text and the set would be empty.
    node_->SaveConfig();
    return Changed(before, StoredLines());
  }
  // Every page of a test gets the same sheet_, as the pages of one property sheet would.
  PageContext Context() { return {sheet_, 0, 1}; }

  qvnx::console::ScriptedPrompter prompter_;
  // Created in SetUp, once the directory fixture is up and ADPath is written. The pages work on
  // its settings, so it has to outlive them.
  std::unique_ptr<CGWNode> node_;
  std::shared_ptr<SheetLink> sheet_ = std::make_shared<SheetLink>();
};

// Typing takes both steps: setting the control's text, then sending the event by which the page
// logic hears of the edit.
void Type(qvnx::console::ControlSet& c, ConnectorPageLogic& logic, int id, const std::string& text) {
  c.SetText(id, text);
  logic.OnControlEvent(id, ControlEvent::kTextChanged);
}

// The five pages work on one node and their saves add up. Each ApplyPage compares with the state
// left by the page before it, and the load at the end sees all the edits together.
TEST_F(PagesServiceTest, EachPageChangesItsLinesAndTheServiceReadsTheNewValues) {
  // A reference, not a copy: SaveConfig writes the node's own settings, so edits to a copy would
  // not reach the directory.
  GatewayConfig& settings = node_->Settings();
  settings.ComputerName = qvnx::share::LocalServerName();
  // The order matters: the directory must exist before it is shared, and the share before the
  // modem file is written through it.
  std::filesystem::create_directories(qvnx::base::ProgramDirectory());
  ASSERT_EQ(qvnx::share::AddShare("QuorvaneEX", qvnx::base::ProgramDirectory()), ERROR_SUCCESS);
  // One modem, with its init string after the comma. The dialog script picks only the type and the
  // port, so the AT&F expected at the end can come only from this line.
  ASSERT_EQ(qvnx::share::ReplaceShareFile(ModemsDatPath(settings.ComputerName), "Hayes,AT&F\r\n"), ERROR_SUCCESS);

  CPropPageModems modems(Context(), settings);
  testing::ScriptedModemDialog dialogs;
  // Runs when the Add click opens the dialog, so the runner has to be set before that click.
  // Returning true accepts the dialog.
  dialogs.script = [](ModemDialogLogic& d) {
    d.controls().SetText(IDC_MODEM_TYPE, "Hayes");
    d.OnControlEvent(IDC_MODEM_TYPE, ControlEvent::kSelChanged);
    d.controls().SetText(IDC_MODEM_PORT, "COM3");
    d.OnControlEvent(IDC_MODEM_PORT, ControlEvent::kSelChanged);
    return true;
  };
  modems.SetDialogRunner(&dialogs);
  // The template argument is spelled out because a lambda cannot be matched to
  // std::function<void(Page&)> by deduction. One added modem changes three lines, as its type,
  // port and init string are kept in three separate lists.
  EXPECT_EQ(ApplyPage<CPropPageModems>(modems, [](CPropPageModems& p) {
              p.logic().OnControlEvent(IDC_MODEMS_ADD, ControlEvent::kClicked);
            }),
            (std::set<int>{10, 11, 12}));

  CPropPageLogging logging(Context(), settings);
  EXPECT_EQ(ApplyPage<CPropPageLogging>(logging, [](CPropPageLogging& p) {
              Type(p.logic().controls(), p.logic(), IDC_LOG_DIRECTORY, "/srv/qvnx/log");
            }),
            (std::set<int>{17}));

  CPropPageNotification notification(Context(), settings);
  EXPECT_EQ(ApplyPage<CPropPageNotification>(notification, [](CPropPageNotification& p) {
              Type(p.logic().controls(), p.logic(), IDC_NDR_TEXT, "Not delivered; see the event log.");
            }),
            (std::set<int>{29}));

  CPropPageReminders reminders(Context(), settings);
  // The interval is typed as text and checked as the number 25 after the service has loaded it.
  EXPECT_EQ(ApplyPage<CPropPageReminders>(reminders, [](CPropPageReminders& p) {
              Type(p.logic().controls(), p.logic(), IDC_REM_INTERVAL, "25");
            }),
            (std::set<int>{35}));

  CPropPageAddressSpace space(Context(), settings);
  testing::ScriptedAddressDialog addresses;
  addresses.address = "555*";
  addresses.cost = "3";
  space.SetDialogRunner(&addresses);
  // The type is set before Add is clicked, so the new entry belongs to SMS. The save inside
  // ApplyPage is still needed: it is what writes routingList.
  EXPECT_TRUE(ApplyPage<CPropPageAddressSpace>(space, [](CPropPageAddressSpace& p) {
                Type(p.logic().controls(), p.logic(), IDC_AS_TYPE, "SMS");
                p.logic().OnControlEvent(IDC_AS_ADD, ControlEvent::kClicked);
              }).empty())
      << "the address space is not part of the configuration text";

  // routingList holds the address space as the node wrote it.
  std::unique_ptr<qvnx::directory::DirectoryObject> object;
  // Opens the object anew by its path, so the check reads what the directory holds and not the
  // node's memory.
  ASSERT_EQ(qvnx::directory::OpenObject(kConnectorPath, object), S_OK);
  std::vector<qvnx::directory::Value> routing;
  ASSERT_EQ(object->GetEx("routingList", routing), S_OK);
  std::vector<std::string> entries;
  for (const auto& v : routing) entries.push_back(v.text);
  // Type, address and cost in one string: "SMS", ":", "555*", ";", "3". Only the last value is
  // compared, so entries before it do not matter.
  EXPECT_EQ(entries.back(), "SMS:555*;3");

  // The service started now uses the new values.
  LoadConfiguration(true);
  // Taken after the load and not used once FreeConfiguration has run.
  const GatewayConfiguration& c = Configuration();
  EXPECT_EQ(c.PortList, "COM3");
  EXPECT_EQ(c.ModemTypeList, "Hayes");
  EXPECT_EQ(c.InitStringList, "AT&F");
  EXPECT_EQ(c.Directory, "/srv/qvnx/log");
  EXPECT_EQ(c.NdrText, "Not delivered; see the event log.");
  EXPECT_EQ(c.RemindersScanInterval, 25);
  EXPECT_EQ(c.AddressType, "SMS");
  FreeConfiguration();
}

}  // namespace
}  // namespace qvnxadmin
