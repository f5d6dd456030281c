// The import loop against a real slapd, where the writer has several lines' requests outstanding at
// once: what the caller sees (progress, reports with the thread's extended error, the failure count)
// comes line by line as if each line were written alone, and lines about the same contact see each
// other's changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/csv/device_list_csv.h"
#include "common/devimport/device_contact_writer.h"
#include "common/devimport/device_list_import.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace dir = qvnx::directory;

const std::string kDomain = "DC=quorvane,DC=test";
const std::string kUsers = "CN=Users," + kDomain;

// A list line of a device with its own access list: the service column empty, the PIN as given.
std::string Line(const std::string& container, const std::string& name, const std::string& pin,
                 const std::string& service = "") {
  return "\"" + container + "\",\"\",\"" + name + "\",\"" + name.substr(0, 3) + pin + "\",Alphanumeric,No,\"" +
         service + "\",\"TAP:5551212\"," + pin + ",,No,80,0,0,ffffff,ffffff\r\n";
}

class DeviceListImportTest : public qvnx::testing::SlapdFixture {
 protected:
  // Runs the import; `events_` gets "progress <name>" and "report <text> [<extended error code>]" in
  // the order the caller saw them.
  devimport::DeviceListImportResult Import(const std::string& lines) {
    devimport::DeviceContactWriter writer("PAGE", [this](uint32_t code, const std::string& text, const std::string&) {
      uint32_t extended = 0;
      std::string diagnostic, provider;
      dir::GetLastExtendedError(extended, diagnostic, provider);
      events_.push_back("report " + text.substr(text.find("attempting to ")) + " " + std::to_string(code) + " [" +
                        std::to_string(extended) + "]");
    });
    CServiceList services;
    return devimport::ImportDeviceList(csv::DeviceListCsvHeader() + "\r\n" + lines, services, writer,
                                       [this](const std::string& name) { events_.push_back("progress " + name); });
  }

  std::vector<std::string> events_;
};

TEST_F(DeviceListImportTest, LinesFinishInOrderWithTheirOwnExtendedErrors) {
  AddEntries("dn: CN=Plain Contact," + kUsers + "\nobjectClass: contact\ncn: Plain Contact\n\n"
             "dn: CN=Night Desk," + kUsers + "\nobjectClass: contact\ncn: Night Desk\nextensionName: QVNX\n"
             "targetAddress: PAGE:A/1\nproxyAddresses: PAGE:A/1\nextensionData: QVNXRD:1/\n"
             "extensionAttribute1: 0,\n");
  const std::string spaced = "CN=Users, DC=quorvane, DC=test";
  const devimport::DeviceListImportResult result = Import(
      Line(spaced, "Night Desk", "1006") +                  // named otherwise than the search gave it
      Line(kUsers, "Night Desk", "1007") +                  // must see the line before, not the search
      Line(kUsers, "New One", "1001") +
      Line(kUsers, "Plain Contact", "1002") +               // not a device contact: refused after the add fails
      Line("CN=Nowhere," + kDomain, "Lost", "1003") +       // no container: the open's own extended error
      Line(kDomain, "Domain One", "1004") +                 // opens its container while Lost waits for its turn
      Line(kUsers, "Slashed", "10/05") +                    // refused without a directory call
      Line(kUsers, "New One", "", "delete"));
  const std::vector<std::string> want = {
      "progress Night Desk",
      "progress Night Desk",
      "progress New One",
      "progress Plain Contact",
      "report attempting to modify the device object Plain Contact.  A failure occurred when opening the object. " +
          std::to_string(0x80072014u) + " [0]",
      "progress Lost",
      "report attempting to create the device object Lost.  A failure occurred when obtaining an interface for the "
      "directory object LDAP://CN=Nowhere," + kDomain + ". " + std::to_string(0x80072030u) + " [8240]",
      "progress Domain One",
      "progress Slashed",
      "report attempting to create the device object Slashed.  Object creation failed. " +
          std::to_string(0x80070057u) + " [0]",
      "progress New One",
  };
  EXPECT_EQ(events_, want);
  EXPECT_EQ(result.Lines, 8);
  EXPECT_EQ(result.Failed, 3);
  EXPECT_TRUE(AttributeValues("CN=New One," + kUsers, "cn").empty());
  EXPECT_EQ(AttributeValues("CN=Domain One," + kDomain, "extensionName"), std::vector<std::string>{"QVNX"});
  const std::vector<std::string> night = AttributeValues("CN=Night Desk," + kUsers, "targetAddress");
  ASSERT_EQ(night.size(), 1u);
  EXPECT_NE(night[0].find("/1007/"), std::string::npos) << night[0];
  EXPECT_TRUE(AttributeValues("CN=Plain Contact," + kUsers, "targetAddress").empty());
}

}  // namespace
