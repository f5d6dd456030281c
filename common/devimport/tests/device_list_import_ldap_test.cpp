// The import loop against a real slapd, where the writer has several lines' requests outstanding at
// once: what the caller sees (progress, reports with the thread's extended error, the failure count)
// comes line by line as if each line were written alone, and lines about the same contact see each
// other's changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/csv/device_list_csv.h"
#include "common/device/device_record.h"
#include "common/devimport/device_contact_writer.h"
#include "common/devimport/device_list_import.h"
#include "common/devimport/import_row.h"
#include "platform/directory/directory.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace dir = qvnx::directory;

const std::string kDomain = "DC=quorvane,DC=test";
const std::string kUsers = "CN=Users," + kDomain;

// The header of a list without the two reminder columns, as the lines below are written.
std::string HeaderWithoutReminders() {
  const std::string& full = csv::DeviceListCsvHeader();
  return full.substr(0, full.find(",RemindersEnable"));
}

// A list line of a device with its own access list: the service column empty, the PIN as given.
std::string Line(const std::string& container, const std::string& name, const std::string& pin,
                 const std::string& service = "") {
  return "\"" + container + "\",\"\",\"" + name + "\",\"" + name.substr(0, 3) + pin + "\",Alphanumeric,No,\"" +
         service + "\",\"TAP:5551212\"," + pin + ",,No,80,0,0,ffffff,ffffff\r\n";
}

// A device contact CN=<cn> in `container` showing `displayName`, with the record and the address the
// record gives (as its targetAddress and its proxy address).
std::string DeviceLdif(const std::string& cn, const std::string& displayName, const std::string& alias,
                       const std::string& recordText, const std::string& container = kUsers,
                       const std::string& legacyDn = "", const std::string& reminders = "0,") {
  device::DeviceRecord record;
  EXPECT_EQ(device::DecodeDeviceRecord(recordText, record), 1) << recordText;
  const std::string address = devimport::BuildTargetAddress("PAGE", record);
  std::string ldif = "dn: CN=" + cn + "," + container + "\nobjectClass: contact\ncn: " + cn +
                     "\ndisplayName: " + displayName + "\nmailNickname: " + alias + "\ntargetAddress: " + address +
                     "\nproxyAddresses: " + address + "\nextensionName: QVNX\nextensionData: " + recordText +
                     "\nextensionAttribute1: " + reminders + "\n";
  if (!legacyDn.empty()) ldif += "legacyExchangeDN: " + legacyDn + "\n";
  return ldif + "\n";
}

// The record of a device with the access list TAP:5551212 and no provider.
std::string RecordWithPin(const std::string& pin) {
  return "QVNXRD:" + pin + "/TAP:5551212/0///80////Alphanumeric//0//ffffff/ffffff/0/0/";
}

const std::string kRefused = " " + std::to_string(0x80070057u) + " [0]";

class DeviceListImportTest : public qvnx::testing::SlapdFixture {
 protected:
  // Runs the import; `events_` gets "progress <name>" and "report <text> [<extended error code>]" in
  // the order the caller saw them.
  devimport::DeviceListImportResult Import(const std::string& lines,
                                           const std::string& header = HeaderWithoutReminders()) {
    devimport::DeviceContactWriter writer("PAGE", [this](uint32_t code, const std::string& text, const std::string&) {
      uint32_t extended = 0;
      std::string diagnostic, provider;
      dir::GetLastExtendedError(extended, diagnostic, provider);
      events_.push_back("report " + text.substr(text.find("attempting to ")) + " " + std::to_string(code) + " [" +
                        std::to_string(extended) + "]");
    });
    CServiceList services;
    return devimport::ImportDeviceList(header + "\r\n" + lines, services, writer,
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
      "report attempting to import line 8 of the import file (the device object Slashed).  Its PIN column holds a "
      "\"/\", which a device cannot hold; no device was created or changed from it. " +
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

TEST_F(DeviceListImportTest, ALineWithoutAnAccessListKeepsTheDevicesOwnAndMakesNoNewDevice) {
  // No provider list (Services.dat missing or unreadable): no service is found.
  const std::string record =
      "QVNXRD:555/TAP:5551234/0/1200,7,E,1/pw/80/8/2/*/Alphanumeric/Acme Paging/0/2/ffffff/ffffff/0/0/";
  const std::string dn = "CN=Kept Pager," + kUsers;
  AddEntries(DeviceLdif("Kept Pager", "Kept Pager", "keptpager", record));  // the lines give another alias
  const std::string address = "PAGE:A/TAP:5551234/555///80/0/2/ffffff/ffffff";
  ASSERT_EQ(AttributeValues(dn, "targetAddress"), std::vector<std::string>{address});

  auto line = [](const std::string& name, const std::string& service, const std::string& pin) {
    return "\"" + kUsers + "\",\"\",\"" + name + "\",\"" + name.substr(0, 4) + "\",Alphanumeric,No,\"" + service +
           "\",\"\"," + pin + ",,No,80,0,0,ffffff,ffffff\r\n";
  };
  Import(line("Kept Pager", "", "555") +            // no provider: the contact as the search read it
         line("Kept Pager", "Acme Pagin", "555") +  // a misspelled one: the contact read again by its name
         line("New Pager", "Acme Pagin", "556") + line("New Pager", "", "557"));

  EXPECT_EQ(AttributeValues(dn, "targetAddress"), std::vector<std::string>{address});
  EXPECT_EQ(AttributeValues(dn, "proxyAddresses"), std::vector<std::string>{address});
  // The record keeps its access list; the Service column is written as it stands.
  EXPECT_EQ(AttributeValues(dn, "extensionData"),
            std::vector<std::string>{
                "QVNXRD:555/TAP:5551234/0/1200,7,E,1/pw/80/8/2/*/Alphanumeric/Acme Pagin/0/2/ffffff/ffffff/0/0/"});
  EXPECT_TRUE(AttributeValues("CN=New Pager," + kUsers, "cn").empty());
  const std::vector<std::string> want = {
      "progress Kept Pager",
      "progress Kept Pager",
      "progress New Pager",
      "report attempting to import line 4 of the import file (the device object New Pager).  Its Access List "
      "column is empty and its service Acme Pagin is not in the service provider list, so the device would have "
      "no access list; no device was created or changed from it." + kRefused,
      "progress New Pager",
      "report attempting to import line 5 of the import file (the device object New Pager).  Its Access List and "
      "Service columns are empty, so the device would have no access list; no device was created or changed from "
      "it." + kRefused,
  };
  EXPECT_EQ(events_, want);
}

TEST_F(DeviceListImportTest, ARenamedContactIsUpdatedAndNoSecondContactTakesAnAddress) {
  AddEntries(DeviceLdif("Old Name", "New Name", "renamed", RecordWithPin("100")) +
             DeviceLdif("Legacy Old", "Legacy New", "legacyold", RecordWithPin("200"), kUsers,
                        "/o=Org/cn=Recipients/cn=legacy") +
             DeviceLdif("Holder", "Holder", "holder", RecordWithPin("300"), kDomain) +
             DeviceLdif("Gone", "Gone", "gone", RecordWithPin("400")));
  auto line = [](const std::string& legacyDn, const std::string& name, const std::string& alias,
                 const std::string& pin) {
    return "\"" + kUsers + "\",\"" + legacyDn + "\",\"" + name + "\",\"" + alias +
           "\",Alphanumeric,No,\"\",\"TAP:5551212\"," + pin + ",,No,80,0,0,ffffff,ffffff\r\n";
  };
  const devimport::DeviceListImportResult result =
      Import(line("", "New Name", "renamed", "101") +                                // found by its alias
             "\"" + kUsers + "\",\"\",\"Gone\",\"gone\",,No,\"delete\",\"\",,,No,,,,,\r\n" +  // the rows after
             // a deletion compare with the directory alone, not with what the import read at its start
             line("/o=Org/cn=Recipients/cn=legacy", "Legacy New", "lx", "201") +     // by its legacy DN
             line("", "Copy Cat", "copycat", "300"));                                // Holder's address

  EXPECT_EQ(AttributeValues("CN=Old Name," + kUsers, "targetAddress"),
            std::vector<std::string>{"PAGE:A/TAP:5551212/101///80/0//ffffff/ffffff"});
  EXPECT_EQ(AttributeValues("CN=Old Name," + kUsers, "proxyAddresses"),
            std::vector<std::string>{"PAGE:A/TAP:5551212/101///80/0//ffffff/ffffff"});
  EXPECT_EQ(AttributeValues("CN=Old Name," + kUsers, "displayName"), std::vector<std::string>{"New Name"});
  EXPECT_EQ(AttributeValues("CN=Legacy Old," + kUsers, "targetAddress"),
            std::vector<std::string>{"PAGE:A/TAP:5551212/201///80/0//ffffff/ffffff"});
  EXPECT_EQ(AttributeValues("CN=Legacy Old," + kUsers, "mailNickname"), std::vector<std::string>{"legacyold"});
  for (const char* made : {"New Name", "Legacy New", "Copy Cat", "Gone"}) {
    EXPECT_TRUE(AttributeValues("CN=" + std::string(made) + "," + kUsers, "cn").empty()) << made;
  }
  EXPECT_EQ(AttributeValues("CN=Holder," + kDomain, "targetAddress"),
            std::vector<std::string>{"PAGE:A/TAP:5551212/300///80/0//ffffff/ffffff"});
  EXPECT_EQ(result.Failed, 1);
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_.back(),
            "report attempting to import line 5 of the import file (the device object Copy Cat).  The device "
            "contact CN=Holder," + kDomain + " holds its address already; no device was created or changed from it." +
                kRefused);
}

TEST_F(DeviceListImportTest, LinesTheDirectoryCannotTakeAreRefusedWithTheirLineAndCause) {
  const std::string rest = ",Alphanumeric,No,\"\",\"TAP:5551212\",1,,No,80,0,0,ffffff,ffffff\r\n";
  Import(std::string(",,,,,,,,,,,,,,,\r\n") +                  // a blank spreadsheet row
         "\"" + kUsers + "\",\"\",\"\",\"noname\"" + rest +    // no display name
         "\"\",\"\",\"Homeless\",\"homeless\"" + rest +         // no container
         "\"" + kUsers + "\",\"\",\"Slash List\",\"slash\",Alphanumeric,No,\"\",\"TAP:555/1212\",1,,No,80,0,0,"
         "ffffff,ffffff\r\n");
  const std::vector<std::string> want = {
      "progress ",
      "report attempting to import line 2 of the import file.  The line names no device: its "
      "DistinguishedName, Display Name and Alias columns are empty; no device was created or changed from it." +
          kRefused,
      "progress ",
      "report attempting to import line 3 of the import file.  Its Display Name column is empty; no device was "
      "created or changed from it." + kRefused,
      "progress Homeless",
      "report attempting to import line 4 of the import file (the device object Homeless).  Its "
      "DistinguishedName column is empty; no device was created or changed from it." + kRefused,
      "progress Slash List",
      "report attempting to import line 5 of the import file (the device object Slash List).  Its Access List "
      "column holds a \"/\", which a device cannot hold; no device was created or changed from it." + kRefused,
  };
  EXPECT_EQ(events_, want);
}

namespace {

// A device's line as the export writes it (all 18 columns).
std::string ExportedLine(const std::string& container, const std::string& name, const std::string& alias,
                         const std::string& legacyDn, const std::string& pin, const std::string& reminders = "0,") {
  csv::DeviceCsvContact contact;
  contact.Container = container;
  contact.LegacyExchangeDn = legacyDn;
  contact.DisplayName = name;
  contact.Alias = alias;
  contact.ReminderSettings = reminders;
  EXPECT_EQ(device::DecodeDeviceRecord(RecordWithPin(pin), contact.Record), 1);
  return csv::FormatDeviceCsvLine(csv::DeviceCsvRowOf(contact));
}

std::string AddressWithPin(const std::string& pin) { return "PAGE:A/TAP:5551212/" + pin + "///80/0//ffffff/ffffff"; }

}  // namespace

TEST_F(DeviceListImportTest, ACopiedLineNeverChangesOrDoublesTheDeviceWhoseAliasOrLegacyDnItGives) {
  const std::string legacy = "/o=Org/cn=Recipients/cn=annp";
  const std::string ann = "CN=Ann Pager," + kUsers;
  AddEntries(DeviceLdif("Ann Pager", "Ann Pager", "annp", RecordWithPin("100"), kUsers, legacy) +
             DeviceLdif("Eve Pager", "Eve Pager", "eve", RecordWithPin("500")) +
             "dn: CN=Text Phone," + kDomain + "\nobjectClass: contact\ncn: Text Phone\nmailNickname: phone\n"
             "extensionName: QVNX\ntargetAddress: SMS:A/1\nproxyAddresses: SMS:A/1\nextensionData: QVNXRD:1/\n\n");
  const std::string row = ExportedLine(kUsers, "Ann Pager", "annp", legacy, "100");
  const devimport::DeviceListImportResult result = Import(
      row +                                                          // Ann's line as exported: no change
      ExportedLine(kUsers, "Bob Pager", "annp", legacy, "200") +     // copied: new name and PIN
      ExportedLine(kDomain, "Cid Pager", "annp", legacy, "300") +    // the same in another container
      ExportedLine(kUsers, "Dan Pager", "dan", legacy, "400") +      // Ann's legacy DN under a new alias
      ExportedLine(kUsers, "Eve Pager", "eve", legacy, "500") +      // an existing device taking it
      ExportedLine(kUsers, "Bob Pager", "bob", "", "200") +          // the copy mended: a device of its own
      ExportedLine(kUsers, "Fay Pager", "phone", "", "600"),         // the alias of a device of another type
      csv::DeviceListCsvHeader());

  EXPECT_EQ(AttributeValues(ann, "targetAddress"), std::vector<std::string>{AddressWithPin("100")});
  EXPECT_EQ(AttributeValues(ann, "extensionData"), std::vector<std::string>{RecordWithPin("100")});
  for (const std::string& none : {"CN=Cid Pager," + kDomain, "CN=Dan Pager," + kUsers}) {
    EXPECT_TRUE(AttributeValues(none, "cn").empty()) << none;
  }
  EXPECT_TRUE(AttributeValues("CN=Eve Pager," + kUsers, "legacyExchangeDN").empty());
  EXPECT_EQ(AttributeValues("CN=Bob Pager," + kUsers, "mailNickname"), std::vector<std::string>{"bob"});
  EXPECT_EQ(AttributeValues("CN=Bob Pager," + kUsers, "targetAddress"),
            std::vector<std::string>{AddressWithPin("200")});
  auto refused = [&ann](int line, const std::string& name, const char* what) {
    return "report attempting to import line " + std::to_string(line) + " of the import file (the device object " +
           name + ").  The device contact " + ann + " holds its " + what +
           " already; no device was created or changed from it." + kRefused;
  };
  const std::vector<std::string> want = {
      "progress Ann Pager",
      "progress Bob Pager", refused(3, "Bob Pager", "alias"),
      "progress Cid Pager", refused(4, "Cid Pager", "alias"),
      "progress Dan Pager", refused(5, "Dan Pager", "legacy DN"),
      "progress Eve Pager", refused(6, "Eve Pager", "legacy DN"),
      "progress Bob Pager",
      "progress Fay Pager",
      "report attempting to import line 8 of the import file (the device object Fay Pager).  The device contact "
      "CN=Text Phone," + kDomain + " holds its alias already; no device was created or changed from it." + kRefused,
  };
  EXPECT_EQ(events_, want);
  EXPECT_EQ(result.Failed, 5);
}

TEST_F(DeviceListImportTest, RemindersChangeOnlyThroughTheColumnsTheListHas) {
  const std::string reminders = "1,CN=Ann," + kUsers;
  AddEntries(DeviceLdif("Short Line", "Short Line", "short", RecordWithPin("100"), kUsers, "", reminders) +
             DeviceLdif("No Columns", "No Columns", "nocol", RecordWithPin("200"), kUsers, "", reminders) +
             DeviceLdif("Enable Only", "Enable Only", "enable", RecordWithPin("300"), kUsers, "", reminders));
  const std::string full = csv::DeviceListCsvHeader();
  auto without = [](std::string line, int columns) {
    line.resize(line.size() - 2);  // CR LF
    while (columns-- > 0) line.resize(line.rfind(','));
    return line + "\r\n";
  };
  struct {
    std::string header;
    std::string line;
    const char* name;
    const char* pin;            // the PIN the device has after the import
    std::string reminders;      // its reminder setting after the import
    std::string report;         // what the import reports ("" for nothing)
  } const cases[] = {
      // 17 columns, the last a Y, under an 18-column header: refused, not read as "reminders off".
      {full, without(ExportedLine(kUsers, "Short Line", "short", "", "101", "1,"), 1), "Short Line", "100", reminders,
       "report attempting to read line 2 of the import file.  the line has 17 columns where the header has 18; no "
       "device was created or changed from it." + kRefused},
      {without(full + "\r\n", 2), without(ExportedLine(kUsers, "No Columns", "nocol", "", "201", "0,"), 2),
       "No Columns", "201", reminders, ""},
      {without(full + "\r\n", 1), without(ExportedLine(kUsers, "Enable Only", "enable", "", "301", "0,"), 1),
       "Enable Only", "301", "0,CN=Ann," + kUsers, ""},
  };
  for (const auto& c : cases) {
    events_.clear();
    Import(c.line, c.header.substr(0, c.header.find('\r')));
    const std::string dn = "CN=" + std::string(c.name) + "," + kUsers;
    EXPECT_EQ(AttributeValues(dn, "targetAddress"), std::vector<std::string>{AddressWithPin(c.pin)}) << c.name;
    EXPECT_EQ(AttributeValues(dn, "extensionAttribute1"), std::vector<std::string>{c.reminders}) << c.name;
    EXPECT_EQ(events_.back(), c.report.empty() ? "progress " + std::string(c.name) : c.report) << c.name;
  }
}
