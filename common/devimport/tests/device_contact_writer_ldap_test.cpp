/*
 * Runs a DeviceContactWriter against a slapd directory and checks both what it leaves there and
 * what it reports. A test adds entries as LDIF, calls the writer, then reads the attributes back
 * with AttributeValues, so the outcome is judged by the stored values and not by the return value
 * alone. Failures reach the tests through the writer's callback, which appends to a list in the
 * fixture; an empty list is how a test states that nothing went wrong.
 */
#include <gtest/gtest.h>

#include <memory>

#include "common/devimport/device_contact_writer.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace dir = qvnx::directory;

const std::string kUsers = "CN=Users,DC=quorvane,DC=test";

// One call of the writer's callback, copied so that it can be checked after the write has
// returned.
struct Reported {
  uint32_t code;
  std::string text;
  std::string advice;
};

class DeviceContactWriterTest : public qvnx::testing::SlapdFixture {
 protected:
  // Each call makes a new writer that has not read the existing contacts. The callback holds
  // `this`, so a writer must not outlive the fixture; every writer of a test adds to the same
  // reports_.
  devimport::DeviceContactWriter Writer() {
    return devimport::DeviceContactWriter("PAGE", [this](uint32_t code, const std::string& text, const std::string& advice) {
      reports_.push_back({code, text, advice});
    });
  }

  std::vector<Reported> reports_;
};

TEST_F(DeviceContactWriterTest, RecordFirstOtherValuesKeptOlderRecordReplaced) {
  AddEntries("dn: CN=Keeper," + kUsers + "\nobjectClass: contact\ncn: Keeper\nextensionName: QVNX\n"
      "extensionData: OTHER:1\nextensionData: QVNXRD:old/\nextensionData: OTHER:2\n");
  EXPECT_TRUE(Writer().PutDeviceRecord("CN=Keeper," + kUsers, "QVNXRD:new/"));
  // The vectors are compared in order: the new record has to come before the OTHER values, which
  // keep their own order.
  EXPECT_EQ(AttributeValues("CN=Keeper," + kUsers, "extensionData"),
            (std::vector<std::string>{"QVNXRD:new/", "OTHER:1", "OTHER:2"}));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(DeviceContactWriterTest, ProxyAddressOfTheTypeReplacedAppendedOrAlone) {
  AddEntries("dn: CN=P1," + kUsers + "\nobjectClass: contact\ncn: P1\n"
      "proxyAddresses: SMTP:p1@x\nproxyAddresses: PAGE:A/old\nproxyAddresses: PAGE:A/older\n\n"
      "dn: CN=P2," + kUsers + "\nobjectClass: contact\ncn: P2\nproxyAddresses: page:A/lower\n\n"
      "dn: CN=P3," + kUsers + "\nobjectClass: contact\ncn: P3\n");
  devimport::DeviceContactWriter writer = Writer();
  EXPECT_TRUE(writer.SetDeviceProxyAddresses("LDAP://CN=P1," + kUsers, "PAGE:A/new"));
  EXPECT_TRUE(writer.SetDeviceProxyAddresses("CN=P2," + kUsers, "PAGE:A/new"));
  EXPECT_TRUE(writer.SetDeviceProxyAddresses("CN=P3," + kUsers, "PAGE:A/new"));
  // The values of the type are replaced by one.
  EXPECT_EQ(AttributeValues("CN=P1," + kUsers, "proxyAddresses"), (std::vector<std::string>{"SMTP:p1@x", "PAGE:A/new"}));
  // The address type is matched by case: "page:" is not "PAGE:", so P2 keeps its old value and
  // gains a second one.
  EXPECT_EQ(AttributeValues("CN=P2," + kUsers, "proxyAddresses"), (std::vector<std::string>{"page:A/lower", "PAGE:A/new"}));
  EXPECT_EQ(AttributeValues("CN=P3," + kUsers, "proxyAddresses"), (std::vector<std::string>{"PAGE:A/new"}));
  EXPECT_TRUE(reports_.empty());
}

TEST_F(DeviceContactWriterTest, OnlyDeviceContactsAreChangedOrDeleted) {
  AddEntries("dn: CN=Plain Contact," + kUsers + "\nobjectClass: contact\ncn: Plain Contact\ndisplayName: Plain Contact\n");
  // Marks that the device page's sheet does not take for a device contact are no device contact here either.
  AddEntries("dn: CN=Lower Mark," + kUsers + "\nobjectClass: contact\ncn: Lower Mark\nextensionName: qvnx\n\n" +
             "dn: CN=Two Marks," + kUsers + "\nobjectClass: contact\ncn: Two Marks\nextensionName: QVNX\n" +
             "extensionName: other\n");
  devimport::DeviceContactWriter writer = Writer();
  for (const char* name : {"Lower Mark", "Two Marks"}) {
    EXPECT_FALSE(writer.CreateOrUpdateDeviceContact(kUsers, name, "m", "PAGE:A/x", "QVNXRD:x/", "", "0,")) << name;
    EXPECT_TRUE(AttributeValues("CN=" + std::string(name) + "," + kUsers, "targetAddress").empty()) << name;
  }
  // Drops what the two refusals above reported, so that indexes 0 to 2 below belong to the three
  // calls that follow.
  reports_.clear();
  EXPECT_FALSE(writer.CreateOrUpdateDeviceContact(kUsers, "Plain Contact", "pc", "PAGE:A/x", "QVNXRD:x/", "", "0,"));
  EXPECT_FALSE(writer.DeleteDeviceContact(kUsers, "Plain Contact"));
  EXPECT_FALSE(writer.DeleteDeviceContact(kUsers, "Bob Builder"));
  ASSERT_EQ(reports_.size(), 3u);
  EXPECT_EQ(reports_[0].text, "An error was encountered when attempting to modify the device object Plain Contact.  A "
                              "failure occurred when opening the object.");
  EXPECT_EQ(reports_[0].code, 0x80072014u);  // an object class violation
  // A failed delete names the container's path in its text, not the contact's.
  EXPECT_EQ(reports_[2].text, "An error was encountered when attempting to delete the device object Bob Builder.  A "
                              "failure occurred when performing the delete for the directory object LDAP://" +
                                  kUsers + ".");
  EXPECT_EQ(reports_[2].advice, "");
  EXPECT_TRUE(AttributeValues("CN=Plain Contact," + kUsers, "targetAddress").empty());
  // The refused delete must leave the entry in place; this test did not add it, so it comes from
  // the fixture's directory.
  EXPECT_EQ(AttributeValues("CN=Bob Builder," + kUsers, "cn"), std::vector<std::string>{"Bob Builder"});
}

// A server name before the DN makes the path unacceptable (0x80005000, a bad path name), even
// though the DN after it exists here.
TEST_F(DeviceContactWriterTest, ContainersOfAnotherServerAreRefused) {
  devimport::DeviceContactWriter writer = Writer();
  EXPECT_FALSE(writer.CreateOrUpdateDeviceContact("evil.example/CN=Users,DC=quorvane,DC=test", "X", "x", "PAGE:A/x",
                                                  "QVNXRD:x/", "", "0,"));
  EXPECT_FALSE(writer.DeleteDeviceContact("evil.example/" + kUsers, "Pager One"));
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0].code, 0x80005000u);
  // Shows that the delete was not carried out on this directory with the server name dropped.
  EXPECT_EQ(AttributeValues("CN=Pager One," + kUsers, "cn"), std::vector<std::string>{"Pager One"});
}

}  // namespace

// After the one search of the existing contacts, each write leaves the address that the last one
// asked for, whether the contact is named as the search gave it or otherwise (spaces after the
// commas), written twice, or deleted and created again in between.
TEST_F(DeviceContactWriterTest, WritesAfterTheSearchOfExistingContactsSeeTheEarlierOnes) {
  const std::string spaced = "CN=Users, DC=quorvane, DC=test";
  struct Write {
    std::string container;
    std::string address;  // "" deletes
  };
  // Every case ends by asking for PAGE:A/1, the address the search read at the start. A writer
  // still comparing with that first reading would take the last write for no change: the first
  // case would stay at PAGE:A/2, and the fourth would leave no contact at all.
  const std::vector<std::vector<Write>> cases = {
      {{spaced, "PAGE:A/2"}, {kUsers, "PAGE:A/1"}},
      {{kUsers, "PAGE:A/2"}, {kUsers, "PAGE:A/1"}},
      {{kUsers, "PAGE:A/2"}, {spaced, "PAGE:A/1"}},
      {{spaced, ""}, {kUsers, "PAGE:A/1"}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    AddEntries("dn: CN=Night Desk," + kUsers + "\nobjectClass: contact\ncn: Night Desk\nextensionName: QVNX\n"
               "targetAddress: PAGE:A/1\nproxyAddresses: PAGE:A/1\nextensionData: QVNXRD:1/\n"
               "extensionAttribute1: 0,\n");
    devimport::DeviceContactWriter writer = Writer();
    // Has to run after AddEntries and before the writes, so that the writer holds PAGE:A/1 as the
    // contact's earlier address.
    writer.ReadExistingContacts();
    for (const Write& w : cases[i]) {
      if (w.address.empty()) {
        EXPECT_TRUE(writer.DeleteDeviceContact(w.container, "Night Desk")) << i;
      } else {
        EXPECT_TRUE(writer.CreateOrUpdateDeviceContact(w.container, "Night Desk", "nd", w.address, "QVNXRD:x/", "",
                                                       "0,"))
            << i;
      }
    }
    EXPECT_EQ(AttributeValues("CN=Night Desk," + kUsers, "targetAddress"), std::vector<std::string>{"PAGE:A/1"}) << i;
    EXPECT_TRUE(reports_.empty()) << i;
    // The next round adds the same DN again, which needs the entry gone; hence ASSERT, which ends
    // the test if the delete fails.
    ASSERT_TRUE(writer.DeleteDeviceContact(kUsers, "Night Desk"));
  }
}
