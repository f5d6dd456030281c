/*
 * Checks how a parsed device list line and the service provider list combine into an import row,
 * and what record text, target address and fault text follow from it. Text goes through Line and
 * then PrepareDeviceImportRow, and both must be given the same layout so that the columns stay in
 * step. The fixture supplies one provider, which lines name exactly, miss by a letter or by case,
 * or leave out. The last test uses no provider and checks only the escaping of a name.
 */
#include <gtest/gtest.h>

#include "common/csv/device_list_csv.h"
#include "common/devimport/device_contact_writer.h"
#include "common/devimport/import_row.h"

namespace {

using devimport::DeviceImportRow;

// Lines of this layout begin with the container and then the legacy DN column. With the second
// flag false, as in the delete test, the legacy DN column is absent and the display name comes
// second.
const csv::DeviceListCsvLayout kFullLayout{true, true};

csv::DeviceCsvRow Line(const std::string& text, const csv::DeviceListCsvLayout& layout = kFullLayout) {
  return csv::ReadDeviceCsvLine(text, layout);
}

class ImportRowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceProviderEntry* acme = services_.AddNewEntry();
    acme->Name = "Acme Paging";
    acme->AccessList = "TAP:5551212:1200:secret:0:80";
    acme->CommSettings = "1200,7,E,1";
    acme->Password = "secret";
    acme->DefaultMaxLength = 80;
    acme->MaxPages = 3;
    acme->DtmfSeparator = "#";
  }
  CServiceList services_;
};

TEST_F(ImportRowTest, ProviderOfTheServiceReplacesAccessListAndCarriedFields) {
  DeviceImportRow row = devimport::PrepareDeviceImportRow(
      Line("\"CN=Users,DC=q\",\"/o=Org/ou=Site\",\"Pager One\",\"pager1\",Alpha,Yes,\"Acme Paging\","
           "\"\",1234,55,Yes,120,y,7,0x00ff00,FFFFFF,Y,\"CN=Alice,DC=q\""),
      kFullLayout, services_);
  EXPECT_EQ(row.Container, "CN=Users,DC=q");
  EXPECT_EQ(row.LegacyExchangeDn, "/o=Org/ou=Site/cn=Recipients/cn=pager1");
  EXPECT_EQ(row.ReminderSettings, "1,CN=Alice,DC=q");
  EXPECT_FALSE(row.Delete);
  const device::DeviceRecord& r = row.Record;
  EXPECT_EQ(r.AccessList, "TAP:5551212:1200:secret:0:80");
  EXPECT_EQ(r.LegacyComm, "1200,7,E,1");
  EXPECT_EQ(r.LegacyText, "secret");
  // The pauses 8 and 2 are set neither by the line nor by SetUp, so these two expectations pin
  // defaults.
  EXPECT_EQ(r.DtmfPauseAfterDial, "8");
  EXPECT_EQ(r.DtmfPauseAfterPin, "2");
  EXPECT_EQ(r.DtmfSeparator, "#");
  // The line asks for 120, but the DefaultMaxLength of the provider it names, 80, wins.
  EXPECT_EQ(r.LegacyMaxPageLength, "80");
  EXPECT_EQ(r.MaxPages, "3");
  EXPECT_EQ(r.Type, "Alphanumeric");
  EXPECT_EQ(r.Features, "1");
  EXPECT_EQ(r.WeekdayHours, 0xff00u);
  // The fields are joined by "/" behind the tag, so a field that held a "/" would shift the ones
  // after it. The hours are written in hexadecimal without prefix or leading zeros: 0x00ff00
  // becomes ff00.
  EXPECT_EQ(device::BuildDeviceRecord(r),
            "QVNXRD:1234/TAP:5551212:1200:secret:0:80/7/1200,7,E,1/secret/80/8/2/#/Alphanumeric/Acme Paging/1/3/"
            "ff00/ffffff/1/1/55");
  // Two-way, and the alternate PINs chosen for the address.
  EXPECT_EQ(devimport::BuildTargetAddress("PAGE", r), "PAGE:T/TAP:5551212:1200:secret:0:80/55///80/1/3/ff00/ffffff");
  EXPECT_FALSE(row.KeepCarriedFields);

  // A device with its own access list keeps it (an import of the export changes nothing); the
  // provider's carried values still apply.
  DeviceImportRow own = devimport::PrepareDeviceImportRow(
      Line("\"C\",\"\",\"Pager\",\"p\",Alpha,No,\"Acme Paging\",\"TAP:999\",1,,No,,0,1,ff,0"), kFullLayout,
      services_);
  EXPECT_EQ(own.Record.AccessList, "TAP:999");
  EXPECT_EQ(own.Record.LegacyComm, "1200,7,E,1");
  // True although the provider was found: this line brings its own access list, whereas the first
  // row took the provider's list and has false.
  EXPECT_TRUE(own.KeepCarriedFields);
}

TEST_F(ImportRowTest, UnknownServiceKeepsTheLinesOwnValues) {
  // The lookup is case-sensitive: "acme paging" is not the provider.
  DeviceImportRow row = devimport::PrepareDeviceImportRow(
      Line("\"C\",\"\",\"Pager\",\"p\",numeric,No,\"acme paging\",\"DTMF:555:8:2:*\",77,,No,20,0,1,ff,0"), kFullLayout,
      services_);
  const device::DeviceRecord& r = row.Record;
  EXPECT_EQ(r.AccessList, "DTMF:555:8:2:*");
  EXPECT_EQ(r.LegacyMaxPageLength, "20");
  EXPECT_EQ(r.LegacyComm, "");
  EXPECT_EQ(r.MaxPages, "");
  EXPECT_EQ(r.Type, "numeric");
  EXPECT_EQ(row.ReminderSettings, "0,");
  EXPECT_EQ(row.LegacyExchangeDn, "");  // an empty column leaves the contact's value as it is
  EXPECT_TRUE(row.KeepCarriedFields);
  EXPECT_EQ(devimport::BuildTargetAddress("PAGE", r), "PAGE:N/DTMF:555:8:2:*/77////0/ff/0");
}

TEST_F(ImportRowTest, DeleteInAnyCaseAndListsWithoutLegacyDn) {
  const csv::DeviceListCsvLayout dnOnly{true, false};
  for (const char* service : {"delete", "DELETE", "Delete"}) {
    DeviceImportRow row = devimport::PrepareDeviceImportRow(
        Line(std::string("\"C\",\"Pager\",\"p\",,No,\"") + service + "\",\"\",,,No,,,,,", dnOnly), dnOnly, services_);
    EXPECT_TRUE(row.Delete) << service;
    EXPECT_EQ(row.DisplayName, "Pager");
    EXPECT_EQ(row.LegacyExchangeDn, "");
  }
}

TEST_F(ImportRowTest, AccessListToKeepAndFaultsNamingTheColumnToMend) {
  // The separator of this provider is the record's own delimiter, so the fault has to be reported
  // against the provider's settings and not against a column of the line.
  ServiceProviderEntry* slash = services_.AddNewEntry();
  slash->Name = "Slash Co";
  slash->AccessList = "DTMF:555:8:2:*";
  slash->DtmfSeparator = "/";
  struct Case {
    std::string columns;  // after the container and legacy DN columns
    // True when neither the line nor a matched provider supplies an access list, as with the
    // misspelt "Acme Pagin".
    bool keepAccessList;
    std::string fault;
  };
  const Case cases[] = {
      {"\"Pager\",\"p\",A,No,\"Acme Paging\",\"\",1,,No,,0,1,ff,0", false, ""},
      {"\"Pager\",\"p\",A,No,\"Acme Pagin\",\"\",1,,No,,0,1,ff,0", true, ""},
      {"\"Pager\",\"p\",A,No,\"\",\"\",1,,No,,0,1,ff,0", true, ""},
      {"\"Pager\",\"p\",A,No,\"\",\"TAP:1\",1/2,,No,,0,1,ff,0", false,
       "Its PIN column holds a \"/\", which a device cannot hold"},
      {"\"Pager\",\"p\",A,No,\"Slash Co\",\"\",1,,No,,0,1,ff,0", false,
       "The settings of its service provider Slash Co hold a \"/\", which a device cannot hold"},
      {"\"Pager\",\"p\",A,No,\"delete\",\"\",1/2,,No,,0,1,ff,0", true, ""},  // a deletion writes no record
      {"\"\",\"p\",A,No,\"\",\"TAP:1\",1,,No,,0,1,ff,0", false, "Its Display Name column is empty"},
  };
  for (const Case& c : cases) {
    const DeviceImportRow row =
        devimport::PrepareDeviceImportRow(Line("\"C\",\"\"," + c.columns), kFullLayout, services_);
    EXPECT_EQ(row.KeepAccessList, c.keepAccessList) << c.columns;
    EXPECT_EQ(devimport::DeviceImportRowFault(row), c.fault) << c.columns;
  }
  // The Display Name column is empty here too, but a line that names nothing gets the general
  // message instead of the one for that column.
  DeviceImportRow blank = devimport::PrepareDeviceImportRow(Line(",,,,,,,,,,,,,,,,,"), kFullLayout, services_);
  EXPECT_EQ(devimport::DeviceImportRowFault(blank),
            "The line names no device: its DistinguishedName, Display Name and Alias columns are empty");
}

// A comma, plus, equals sign or backslash is escaped wherever it stands, a "#" only at the start
// and a space only at either end. The "#" of "#2" and the inner spaces therefore stay plain.
TEST(DeviceRelativeName, EscapesTheWholeValue) {
  EXPECT_EQ(devimport::DeviceRelativeName("Smith, John #2"), "CN=Smith\\, John #2");
  EXPECT_EQ(devimport::DeviceRelativeName("#A+B=C\\"), "CN=\\#A\\+B\\=C\\\\");
  EXPECT_EQ(devimport::DeviceRelativeName(" x "), "CN=\\ x\\ ");
}

}  // namespace
