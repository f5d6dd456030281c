/*
 * Drives the First/Next/Done exports for organizations, administrative groups and routing groups
 * against the fixture's directory. First starts a list and gives its first name, Next gives the
 * following ones, and Done ends the list; 1 means that a name was written, 0 that there is none,
 * with the buffer emptied. An exhausted or empty list is silent, while a failed search shows one
 * box with its code.
 */
#include <gtest/gtest.h>

#include "GwInstall/gwinstall.h"
#include "GwInstall/tests/setup_fixture.h"
#include "platform/console/mmc.h"

namespace gwinstall::testing {
namespace {

class Enumerate : public SetupTest {};

TEST_F(Enumerate, ListsOrganizationsGroupsAndRoutingGroups) {
  // A second routing group beside the fixture's own, so that the loop below has to go through
  // Next.
  std::string second = "CN=Second Routing Group,CN=Routing Groups," + kAdminGroupDn;
  ASSERT_EQ(directory_->AddEntry(second, {{"objectClass", {qvnx::directory::Value::String("msExchRoutingGroup")}},
                                          {"cn", {qvnx::directory::Value::String("Second Routing Group")}}}),
            S_OK);
  char name[512];
  ASSERT_EQ(EnumerateFirstOrganization(name), 1);
  EXPECT_STREQ(name, "First Organization");
  EXPECT_EQ(EnumerateNextOrganization(name), 0);
  EXPECT_STREQ(name, "");
  ASSERT_EQ(EnumerateFirstAdminGroup("First Organization", name), 1);
  EXPECT_STREQ(name, "First Administrative Group");
  std::vector<std::string> routing;
  // First and Next return the same kind of result, so one loop variable serves both and the loop
  // also ends at once when First finds nothing.
  for (int more = EnumerateFirstRoutingGroup("First Organization", "First Administrative Group", name); more;
       more = EnumerateNextRoutingGroup(name)) {
    routing.push_back(name);
  }
  // Sorted so that the test does not depend on the order in which the directory returns the
  // entries.
  std::sort(routing.begin(), routing.end());
  EXPECT_EQ(routing, (std::vector<std::string>{"First Routing Group", "Second Routing Group"}));
  EnumerateDoneRoutingGroup();
  EnumerateDoneAdminGroup();
  EnumerateDoneOrganization();
  // Next without a running list has to return 0 and clear the buffer, not repeat an old name.
  EXPECT_EQ(EnumerateNextOrganization(name), 0) << "after Done";
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(Enumerate, EachKindKeepsItsOwnListAndPosition) {
  ASSERT_EQ(directory_->AddEntry("CN=Second Administrative Group,CN=Administrative Groups,CN=First Organization," + kExchange,
                                 {{"objectClass", {qvnx::directory::Value::String("msExchAdminGroup")}},
                                  {"cn", {qvnx::directory::Value::String("Second Administrative Group")}}}),
            S_OK);
  char name[512], routing[512];
  ASSERT_EQ(EnumerateFirstAdminGroup("First Organization", name), 1);
  // Copied, because the next call writes into the same buffer.
  const std::string first = name;
  // Starts a routing group list in the middle of the administrative group list. If both shared one
  // position, the Next call below would not give the second administrative group.
  ASSERT_EQ(EnumerateFirstRoutingGroup("First Organization", "First Administrative Group", routing), 1);
  ASSERT_EQ(EnumerateNextAdminGroup(name), 1);
  EXPECT_NE(first, name) << "the administrative group list went on where it was";
  EXPECT_EQ(EnumerateNextAdminGroup(name), 0);
  EnumerateDoneAdminGroup();
  EnumerateDoneRoutingGroup();
}

TEST_F(Enumerate, AnEmptyResultIsNoFailureAndShowsNoBox) {
  ASSERT_EQ(directory_->AddEntry("CN=Empty Org," + kExchange,
                                 {{"objectClass", {qvnx::directory::Value::String("msExchOrganizationContainer")}},
                                  {"cn", {qvnx::directory::Value::String("Empty Org")}}}),
            S_OK);
  // The container exists but holds no group, so the search succeeds with nothing found. With no
  // such container, as for "No Org" in the failure test, the search itself fails and a box
  // appears.
  ASSERT_EQ(directory_->AddEntry("CN=Administrative Groups,CN=Empty Org," + kExchange,
                                 {{"objectClass", {qvnx::directory::Value::String("msExchAdminGroupContainer")}},
                                  {"cn", {qvnx::directory::Value::String("Administrative Groups")}}}),
            S_OK);
  // Filled beforehand to prove that the call empties the buffer even when it finds no name.
  char name[512] = "stale";
  EXPECT_EQ(EnumerateFirstAdminGroup("Empty Org", name), 0);
  EXPECT_STREQ(name, "");
  EXPECT_TRUE(boxes_.boxes.empty());
  EnumerateDoneAdminGroup();
}

TEST_F(Enumerate, FailuresShowTheSetupErrorBoxWithTheCode) {
  struct Case {
    std::function<int(char*)> first;
    std::string what;
    std::string code;
  };
  // In both cases the parent named by the caller does not exist: 80072030 is the Win32 error
  // ERROR_DS_NO_SUCH_OBJECT (8240, hex 2030) as an HRESULT.
  const Case cases[] = {
      {[](char* n) { return EnumerateFirstAdminGroup("No Org", n); }, "Exchange Administrative Groups", "80072030"},
      {[](char* n) { return EnumerateFirstRoutingGroup("First Organization", "No Group", n); }, "Exchange Routing Groups",
       "80072030"},
  };
  for (const Case& c : cases) {
    // The fixture collects boxes over the whole test, so the count of one below needs an empty
    // list for each case.
    boxes_.boxes.clear();
    char name[512] = "stale";
    EXPECT_EQ(c.first(name), 0);
    EXPECT_STREQ(name, "");
    ASSERT_EQ(boxes_.boxes.size(), 1u);
    EXPECT_EQ(boxes_.boxes[0].caption, "Setup Error");
    EXPECT_EQ(boxes_.boxes[0].style, MB_OK | MB_ICONEXCLAMATION);
    // rfind with position 0 can match only at the start, so this checks a prefix and leaves the
    // text after it open.
    EXPECT_EQ(boxes_.boxes[0].text.rfind("Error enumerating " + c.what + ".  Error code " + c.code +
                                             " was received.  Setup must be run on a computer that has Microsoft "
                                             "Exchange Server installed and running.",
                                         0),
              0u)
        << boxes_.boxes[0].text;
  }
  // No directory to ask: the root entry has no naming context.
  directory_->SetNamingContexts("", "");
  boxes_.boxes.clear();
  char name[512];
  EXPECT_EQ(EnumerateFirstOrganization(name), 0);
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  // 8000500d is the ADSI code for a property that was not found, here the naming context that was
  // just emptied.
  EXPECT_NE(boxes_.boxes[0].text.find("Exchange Organizations.  Error code 8000500d"), std::string::npos);
}

}  // namespace
}  // namespace gwinstall::testing
