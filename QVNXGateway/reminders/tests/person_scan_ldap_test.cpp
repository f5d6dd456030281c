// The directory scan against a real slapd: which device contacts become persons, whose mailbox each
// follows, paging past the server's size limit, hostile values, and a directory that cannot be read.

#include <gtest/gtest.h>

#include <map>

#include "QVNXGateway/reminders/reminder_manager.h"
#include "QVNXGateway/reminders/tests/reminder_fixture.h"
#include "platform/base/strings.h"
#include "tests/support/slapd_fixture.h"

namespace {

constexpr const char* kUsers = "CN=Users,DC=quorvane,DC=test";

std::string Contact(const std::string& cn, const std::string& reminders, const std::string& target = "",
                    bool displayName = true) {
  std::string ldif = "dn: CN=" + cn + "," + kUsers + "\nobjectClass: contact\ncn: " + cn + "\n";
  if (displayName) ldif += "displayName: " + cn + "\n";
  ldif += "targetAddress: " +
          (target.empty() ? "PAGE:A/SNPP:paging.example.com:444/" + cn.substr(cn.size() - 2) + "///0/1/0/ffffff/ffffff"
                          : target) +
          "\n";
  if (!reminders.empty()) ldif += "extensionAttribute1: " + reminders + "\n";
  return ldif + "extensionName: QVNX\n\n";
}

std::string User(const std::string& cn, const std::string& alias, const std::string& homeServer) {
  std::string ldif = "dn: CN=" + cn + "," + kUsers + "\nobjectClass: user\ncn: " + cn + "\n";
  if (!alias.empty()) ldif += "mailNickname: " + alias + "\n";
  if (!homeServer.empty()) ldif += "msExchHomeServerName: " + homeServer + "\n";
  return ldif + "\n";
}

std::string Follow(const std::string& flag, const std::string& userCn) {
  return flag + ",CN=" + userCn + "," + kUsers;
}

struct Watched {
  bool onlyWhenAway;
  std::string userDn;
  std::string alias;
  std::string server;
  std::string address;
};

class PersonScanLdapTest : public qvnx::testing::SlapdFixture {
 protected:
  std::map<std::string, Watched> Scan(ReminderManagerSettings settings = reminder_test::TestSettings(443)) {
    ReminderManager manager{ReminderFlow{}, ReminderManager::Options{false}};
    manager.SetSettings(settings);
    manager.ScanAD();
    std::map<std::string, Watched> found;
    manager.VisitPersons([&found](ReminderPerson& p) {
      EXPECT_EQ(found.count(p.DisplayName), 0u) << p.DisplayName;
      found[p.DisplayName] =
          Watched{p.OnlyWhenOutOfOffice, p.UserDn, p.MailboxAlias, p.MailboxServer, p.DeviceAddress};
    });
    return found;
  }
};

TEST_F(PersonScanLdapTest, FindsTheConfiguredDevicesAndTheirMailboxes) {
  const std::string home = "/o=First Organization/ou=First Administrative Group/cn=Configuration/cn=Servers/cn=";
  std::string error;
  ASSERT_TRUE(slapd().AddLdif(
      User("Dave Dots", "..", home + "mail.quorvane.test") + User("Erin Edge", "erin", home + "bad host!") +
          User("Fay Flat", "fay", "no server name here") + User("Gus Good", "gus", home + "mail-2.quorvane.test") +
          Contact("Pager Away 01", Follow("1", "Alice Admin")) + Contact("Pager Empty 02", "0,") +
          Contact("Pager Nameless 03", Follow("0", "Alice Admin"), "", /*displayName=*/false) +
          Contact("Pager Bare 04", "") + Contact("Pager Bob 05", Follow("0", "Bob Builder")) +
          Contact("Pager Ghost 06", Follow("0", "Nobody Here")) +
          Contact("Pager Hostile 07", "0,evil.example/CN=Alice Admin,CN=Users,DC=quorvane,DC=test") +
          Contact("Pager Dots 08", Follow("0", "Dave Dots")) + Contact("Pager Edge 09", Follow("0", "Erin Edge")) +
          Contact("Pager Flat 10", Follow("0", "Fay Flat")) +
          Contact("Pager Lower 11", Follow("0", "Gus Good"), "page:N/DTMF:5553434:8:2:*/11////0/ffffff/0") +
          Contact("Pager Mixed 12", "x" + Follow("", "Gus Good")),
      &error))
      << error;

  const std::map<std::string, Watched> found = Scan();
  const std::string alice = std::string("CN=Alice Admin,") + kUsers;
  const std::string gus = std::string("CN=Gus Good,") + kUsers;
  const std::map<std::string, Watched> want = {
      // The seed's device: always, Alice's mailbox alice on SRV1.
      {"Pager One", {false, alice, "alice", "SRV1", "A/TAP:5551212:1200::0:80/1234567///80/1/5/ffffff/ffffff"}},
      {"Pager Away 01", {true, alice, "alice", "SRV1", "A/SNPP:paging.example.com:444/01///0/1/0/ffffff/ffffff"}},
      // Bob has an alias but no home server: watched, never read.
      {"Pager Bob 05", {false, std::string("CN=Bob Builder,") + kUsers, "bob", "", "A/SNPP:paging.example.com:444/05///0/1/0/ffffff/ffffff"}},
      {"Pager Ghost 06", {false, std::string("CN=Nobody Here,") + kUsers, "", "", "A/SNPP:paging.example.com:444/06///0/1/0/ffffff/ffffff"}},
      // A name that would make the directory path name another server is not bound at all.
      {"Pager Hostile 07", {false, "evil.example/CN=Alice Admin,CN=Users,DC=quorvane,DC=test", "", "", "A/SNPP:paging.example.com:444/07///0/1/0/ffffff/ffffff"}},
      // An alias of ".." or a server that is no host name could not be used safely in a URL.
      {"Pager Dots 08", {false, std::string("CN=Dave Dots,") + kUsers, "", "", "A/SNPP:paging.example.com:444/08///0/1/0/ffffff/ffffff"}},
      {"Pager Edge 09", {false, std::string("CN=Erin Edge,") + kUsers, "erin", "", "A/SNPP:paging.example.com:444/09///0/1/0/ffffff/ffffff"}},
      {"Pager Flat 10", {false, std::string("CN=Fay Flat,") + kUsers, "fay", "", "A/SNPP:paging.example.com:444/10///0/1/0/ffffff/ffffff"}},
      // The address type matches without regard to case.
      {"Pager Lower 11", {false, gus, "gus", "mail-2.quorvane.test", "N/DTMF:5553434:8:2:*/11////0/ffffff/0"}},
      // Any first character other than "0" means "only while away".
      {"Pager Mixed 12", {true, gus, "gus", "mail-2.quorvane.test", "A/SNPP:paging.example.com:444/12///0/1/0/ffffff/ffffff"}},
  };
  // Not watched: "Pager Two" ("1," without a user), "SMS Three" (another address type), "Pager Empty 02"
  // ("0," alone), "Pager Nameless 03" (no display name), "Pager Bare 04" (no reminder settings).
  for (const auto& [name, w] : want) {
    auto it = found.find(name);
    if (it == found.end()) {
      ADD_FAILURE() << name << " is not watched";
      continue;
    }
    const Watched& got = it->second;
    EXPECT_EQ(got.onlyWhenAway, w.onlyWhenAway) << name;
    EXPECT_EQ(got.userDn, w.userDn) << name;
    EXPECT_EQ(got.alias, w.alias) << name;
    EXPECT_EQ(got.server, w.server) << name;
    EXPECT_EQ(got.address, w.address) << name;
  }
  for (const auto& [name, w] : found) EXPECT_EQ(want.count(name), 1u) << name << " should not be watched";
}

TEST_F(PersonScanLdapTest, ReadsEveryPageOfTheSearch) {
  // More devices than one page of 1000 holds. Their user names do not parse, so no mailbox is looked up.
  std::string ldif;
  for (int i = 1000; i < 2001; ++i) ldif += Contact("Pager Many " + std::to_string(i), "0,nobody");
  std::string error;
  ASSERT_TRUE(slapd().AddLdif(ldif, &error)) << error;
  EXPECT_EQ(Scan().size(), 1002u);  // the 1001 added and the seed's "Pager One"
}

TEST_F(PersonScanLdapTest, OffHostileAddressTypesAndAnUnreadableDirectoryLeaveNobody) {
  ReminderManagerSettings settings = reminder_test::TestSettings(443);
  ASSERT_EQ(Scan(settings).size(), 1u);

  ReminderManagerSettings off = settings;
  off.Enabled = false;
  EXPECT_TRUE(Scan(off).empty());

  // The address type is a filter value: a "*" in it matches itself, not everything.
  ReminderManagerSettings wild = settings;
  wild.AddressType = "*";
  EXPECT_TRUE(Scan(wild).empty());
  ReminderManagerSettings injected = settings;
  injected.AddressType = "PAGE:*)(objectClass=*";
  EXPECT_TRUE(Scan(injected).empty());

  ReminderManager manager{ReminderFlow{}, ReminderManager::Options{false}};
  manager.SetSettings(settings);
  manager.ScanAD();
  ASSERT_EQ(manager.PersonCount(), 1u);
  slapd().Stop();
  manager.ScanAD();
  EXPECT_EQ(manager.PersonCount(), 0u) << "the list is cleared before the directory is read";
}

}  // namespace
