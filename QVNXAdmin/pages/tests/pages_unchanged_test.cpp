// A sheet whose pages are only looked at: every page applies (and the node saves), yet the stored
// configuration and the address space stay exactly as they were, whatever values they hold.

#include <gtest/gtest.h>

#include "QVNXAdmin/pages/page_list.h"
#include "QVNXAdmin/pages/tests/page_test_support.h"
#include "platform/console/runtime/scripted_prompter.h"
#include "tests/support/temp_root.h"

namespace qvnxadmin {
namespace {

// Starts from the defaults and overrides them with odd but storable values, so that a page that
// tidies, trims or resets a field on apply shows up as a difference.
GatewayConfig Unusual() {
  GatewayConfig g;
  config::ConnectorConfig& c = g.Config;
  c = config::DefaultConnectorConfig("/p");
  // The three modem lists are parallel, with four places each. Place 1 is complete, place 2 is
  // empty, place 3 has a type but no port, and place 4 a port but no type. The comma in "X,Y" must
  // survive too.
  c.ModemTypeList = "A~~C~";
  c.PortList = "COM1~NONE~NONE~COM4";
  c.InitStringList = "ATZ~~X,Y~";
  c.DialingPrefix = "9,";
  c.AreaCode = "0212";
  c.Enable = false;
  c.NewFile = true;
  c.LimitNumber = true;
  c.LimitSize = true;
  c.Directory = "/srv/a";
  c.Format = 1;
  c.Style = 0;
  c.Interval = 2;
  c.MaximumNumber = 3;
  c.MaximumSize = 77;
  c.ProgressLogging = true;
  c.ProgressLoggingDirectory = "/srv/b";
  c.NdrText = std::string(140, 'n');
  c.SendNdrOnFailure = false;
  c.InvalidAddressNdrText = "";
  c.RemindersEnabled = true;
  c.RemindersAccount = "acct";
  c.RemindersPassword = "pw";
  c.RemindersScanInterval = 15;
  c.ReminderTemplate = "%s";
  c.SMTPLogging = true;
  c.SMTPLoggingDirectory = "/srv/c";
  // Addresses and costs pair up by position: "*" costs 1 and "555*" costs 4.
  g.Space = {"SMS", {"*", "555*"}, {1, 4}, 1};
  return g;
}

TEST(ConnectorPagesUnchanged, ApplyingPagesThatWereOnlyShownKeepsEveryValue) {
  qvnx::testing::TempRoot root;
  qvnx::console::ScriptedPrompter prompter;
  GatewayConfig config = Unusual();
  // Copied before the pages are made, since they write into config itself.
  const GatewayConfig before = config;
  auto sheet = std::make_shared<SheetLink>();
  std::vector<std::unique_ptr<ConnectorPage>> pages;
  for (PageFactory make : ConnectorPageFactories()) pages.push_back(make({sheet, 0, 1}, config));
  // All pages are shown before the first one applies, so a page that writes back stale values over
  // another's fields is caught.
  for (auto& page : pages) ASSERT_TRUE(page->OnInitDialog());
  for (auto& page : pages) {
    ASSERT_TRUE(page->OnKillActive()) << page->Title();
    ASSERT_TRUE(page->OnApply()) << page->Title();
  }
  EXPECT_TRUE(testing::ChangedLines(before.Config, config.Config).empty());
  EXPECT_EQ(testing::ReadBack(config.Config).RemindersPassword, "pw");
  // ChangedLines is given only the Config part, so the address space is compared field by field.
  EXPECT_EQ(config.Space.AddressType, before.Space.AddressType);
  EXPECT_EQ(config.Space.Addresses, before.Space.Addresses);
  EXPECT_EQ(config.Space.Costs, before.Space.Costs);
  EXPECT_EQ(config.Space.Scope, before.Space.Scope);
  sheet->Saved(true, true);
  EXPECT_FALSE(sheet->NoticeShown()) << "nothing changed, nothing to warn about";
}

}  // namespace
}  // namespace qvnxadmin
