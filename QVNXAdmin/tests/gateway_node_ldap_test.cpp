// The connector node against a private slapd: its configuration loaded from the connector object, the
// General page's apply written back as the whole "10.0" text (and read by the service's own loader at
// its next start), the address space, and a save without write rights.

#include <gtest/gtest.h>

#include "QVNXAdmin/gateway_node.h"
#include "QVNXAdmin/pages/page_general.h"
#include "QVNXAdmin/tests/sheet_host.h"
#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/registry_readers.h"
#include "common/config/export_time.h"
#include "platform/base/win32_error.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "tests/support/slapd_fixture.h"

namespace {

using namespace qvnxadmin;
using qvnx::console::ScriptedPrompter;
namespace dir = qvnx::directory;

// The connector's name below the domain, without the DC parts. The service gets this form in its
// ADPath value, while the node takes the full LDAP path built from it.
const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
const std::string kConnectorPath = "LDAP://" + kConnectorRdns + ",DC=quorvane,DC=test";

// Opens the object anew on each call, so the tests compare what the directory stores and not what
// a node holds in memory.
std::vector<dir::Value> Values(const char* attribute) {
  std::unique_ptr<dir::DirectoryObject> object;
  std::vector<dir::Value> values;
  // A missing attribute reads as no values, which the callers' expectations catch.
  if (dir::OpenObject(kConnectorPath, object) == S_OK) (void)object->GetEx(attribute, values);
  return values;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  // Goes on behind each match, so matches never overlap.
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
  return n;
}

using GatewayNodeTest = qvnx::testing::SlapdFixture;

// Edits the General page of an open sheet and applies it.
void EditGeneral(test_support::SheetHost& sheet) {
  // Page 0 is the General page. Each value differs from what is loaded or expected by default, so
  // a field that was not written shows up in the comparisons.
  auto& c = sheet.model->page(0).controls();
  c.SetText(IDC_MAX_RETRIES, "7");
  c.SetText(IDC_MAX_TEXT_MESSAGES, "3");
  c.SetText(IDC_MESSAGE_FORMAT, "%s: %m");
  c.SetText(IDC_SIGNATURE_SEPARATOR, "--");
  c.SetText(IDC_PRIMARY_SERVER, "SRV9");
  c.SetText(IDC_HEARTBEAT, "20");
  c.SetChecked(IDC_AUTO_EXPORT, true);
  c.SetText(IDC_AUTO_EXPORT_TIME, "07:30AM");
  // The values are set from code, so the page is marked as changed explicitly before Apply.
  static_cast<ConnectorPage&>(sheet.model->page(0)).MarkChanged();
  // Expected to succeed without write rights too: a failed save is reported in boxes, not by the
  // result of Apply. As this is a helper, a failed ASSERT leaves only the helper and not the test.
  ASSERT_TRUE(sheet.model->Apply());
}

TEST_F(GatewayNodeTest, LoadsTheConnectorObject) {
  // Made before the node, whose constructor already reads the directory and reports a failure in a
  // box.
  ScriptedPrompter prompter;
  CGWNode node(kConnectorPath);
  const GatewayConfig& s = node.Settings();
  EXPECT_EQ(s.DisplayName, "Quorvane/ex Text Messaging Connector (SRV1)");
  EXPECT_EQ(s.ComputerName, "SRV1");
  // rfind from position 0 tests only the start of the text: 0 means that it begins with this
  // prefix.
  EXPECT_EQ(s.LegacyExchangeDN.rfind("/o=First Organization/", 0), 0u);
  // "Unknown" is what the node holds when no time could be read, so any other text shows that the
  // attribute was loaded.
  EXPECT_NE(s.ModifyTime, "Unknown");
  EXPECT_EQ(s.Config.ServerName, "SRV1");
  EXPECT_EQ(s.Config.RetryCounter, "5");
  EXPECT_EQ(s.Config.Directory, "C:\\Program Files\\QuorvaneEX") << "the text's end: defaults";
  EXPECT_EQ(s.Space.AddressType, "PAGE");
  EXPECT_EQ(s.Space.Addresses, std::vector<std::string>{"*"});
  EXPECT_EQ(node.GetDisplayName(3), s.ModifyTime);
  EXPECT_STREQ(node.GetAdminText(0), "SRV1");
  EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(GatewayNodeTest, GeneralApplyWritesTheWholeConfigurationThatTheServiceReads) {
  ScriptedPrompter prompter;
  CGWNode node(kConnectorPath);
  // Changed on the node before the sheet opens, so the later apply has to write the address space
  // together with the General page.
  node.Settings().Space.Addresses = {"*", "555*"};
  node.Settings().Space.Costs = {1, 5};
  test_support::SheetHost sheet;
  ASSERT_EQ(sheet.Open(node), S_OK);
  ASSERT_EQ(sheet.model->page_count(), 7u);
  EditGeneral(sheet);

  const std::vector<dir::Value> stored = Values("delivEITs");
  // The whole configuration is one value of the attribute, not one value for each line.
  ASSERT_EQ(stored.size(), 1u);
  const std::string& text = stored[0].text;
  // The first line is the version and the second the server name just entered.
  EXPECT_EQ(text.rfind("10.0\r\nSRV9\r\n", 0), 0u);
  // Together with the check of the last two characters this means that no text follows the 39th
  // line end.
  EXPECT_EQ(Count(text, "\r\n"), 39u) << "39 lines, each with CR LF";
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  const std::vector<dir::Value> routing = Values("routingList");
  ASSERT_EQ(routing.size(), 2u);
  // Address and cost are paired by position: "*" with 1 and "555*" with 5, each behind the address
  // type.
  EXPECT_EQ(routing[0].text, "PAGE:*;1");
  EXPECT_EQ(routing[1].text, "PAGE:555*;5");
  // Exactly one box, the restart warning, so neither of the two writes reported an error.
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text, kRestartWarning);

  // The service at its next start.
  qvnx::registry::RegKey params;
  // The service finds its connector object through ADPath under its own key, so the key must be in
  // place before LoadConfiguration.
  ASSERT_EQ(params.Create(qvnx::registry::Hive::kLocalMachine, ServiceKeyPath("QuorvaneEX", "Parameters")),
            ERROR_SUCCESS);
  ASSERT_EQ(params.SetString("ADPath", kConnectorRdns), ERROR_SUCCESS);
  LoadConfiguration(true);
  const GatewayConfiguration& loaded = Configuration();
  EXPECT_EQ(loaded.ServerName, "SRV9");
  EXPECT_EQ(loaded.RetryCounter, "7");
  EXPECT_EQ(loaded.MaxTextMessagesPerMessage, 3);
  EXPECT_EQ(loaded.MessageFormat, "%s: %m");
  // Follows from the format "%s: %m": it has no %f for the sender but does have %s for the
  // subject.
  EXPECT_FALSE(loaded.IncludeFrom);
  EXPECT_TRUE(loaded.IncludeSubject);
  EXPECT_EQ(loaded.SignatureSeparator, "--");
  EXPECT_EQ(loaded.HeartbeatInterval, 20);
  // -1 is no valid hour or minute, so both values must come from splitting the stored time.
  int32_t hour = -1, minute = -1;
  ASSERT_TRUE(config::SplitAutoExportTime(loaded.AutoExportTime, hour, minute));
  EXPECT_EQ(hour, 7);
  EXPECT_EQ(minute, 30);
  EXPECT_EQ(loaded.NdrText, config::kDefaultNdrText) << "lines the short stored text lacked are written whole";
  // The loaded configuration is shared by the process, so it is dropped before the test ends; the
  // reference taken above is not used after this.
  FreeConfiguration();

  // A second node reads everything back from the directory, so equality shows that writing and
  // loading match.
  CGWNode again(kConnectorPath);
  EXPECT_EQ(again.Settings().Config, node.Settings().Config);
  EXPECT_EQ(again.Settings().Space.Costs, (std::vector<int32_t>{1, 5}));
}

// A save that fails is reported; the node then holds what the directory stores, and no restart warning
// is given for a change that was not stored.
TEST_F(GatewayNodeTest, SaveWithoutWriteRightsIsReportedAndTheNodeHoldsWhatIsStored) {
  // Switches to an account that may only read. It has to happen before the node is made, since the
  // node opens its object in the constructor.
  UseSettings(slapd().SimpleSettings(qvnx::testing::kTestReaderDn, qvnx::testing::kTestReaderPassword));
  ScriptedPrompter prompter;
  CGWNode node(kConnectorPath);
  ASSERT_TRUE(prompter.boxes.empty()) << "reading is allowed";
  // at(0) throws when no value is stored, so the test cannot go on to compare nothing with
  // nothing.
  const std::string before = Values("delivEITs").at(0).text;
  test_support::SheetHost sheet;
  ASSERT_EQ(sheet.Open(node), S_OK);
  EditGeneral(sheet);

  // The page had set SRV9; after the refused save the node is back at the stored SRV1.
  EXPECT_EQ(node.Settings().Config.ServerName, "SRV1") << "the node holds what is stored";
  EXPECT_EQ(sheet.model->page(0).controls().Text(IDC_PRIMARY_SERVER), "SRV1") << "and the page shows it";
  EXPECT_EQ(Values("delivEITs").at(0).text, before);
  std::vector<std::string> reports;
  for (const auto& box : prompter.boxes) {
    EXPECT_NE(box.text, kRestartWarning);
    reports.push_back(box.text);
    EXPECT_EQ(box.caption, "Quorvane/ex Administrator");
  }
  ASSERT_EQ(reports.size(), 2u) << "the configuration and the address space";
  // Only the start and the end of a report are compared. The error text between them comes from
  // the directory and is not fixed here.
  const std::string set = "An error was encountered when attempting to set the gateway properties on object " +
                          kConnectorPath + ".  ";
  const std::string append = "An error was encountered when attempting to append the gateway properties on object " +
                             kConnectorPath + ".  ";
  EXPECT_EQ(reports[0].rfind(set, 0), 0u) << reports[0];
  EXPECT_EQ(reports[1].rfind(append, 0), 0u) << reports[1];
  const std::string advice =
      "\r\n\r\nPlease be sure you have sufficient rights to the AD.  As a result of this error, any changes to the "
      "gateway's properties cannot be saved.";
  EXPECT_EQ(reports[0].substr(reports[0].size() - advice.size()), advice);
}

TEST_F(GatewayNodeTest, MissingObjectLeavesTheDefaults) {
  ScriptedPrompter prompter;
  // Keeps the connector's container by cutting the known name at "CN=Connections" and puts a name
  // in front that has no entry.
  const std::string path = "LDAP://CN=QuorvaneEXSRV8," + kConnectorRdns.substr(kConnectorRdns.find("CN=Connections")) +
                           ",DC=quorvane,DC=test";
  CGWNode node(path);
  EXPECT_EQ(node.Settings().DisplayName, "Quorvane/ex Text Messaging Connector (Unknown)");
  EXPECT_EQ(node.Settings().ModifyTime, "Unknown");
  // The default format, which shows that the configuration is usable although nothing was loaded.
  EXPECT_EQ(node.Settings().Config.MessageFormat, "From %f Sub:%s Msg:%m");
  // One box for the failed open; the attributes that could not be read after it add no boxes of
  // their own.
  ASSERT_EQ(prompter.boxes.size(), 1u);
  EXPECT_EQ(prompter.boxes[0].text.rfind("An error was encountered when attempting to get the gateway object " + path +
                                             ".  ",
                                         0),
            0u);
}

}  // namespace
