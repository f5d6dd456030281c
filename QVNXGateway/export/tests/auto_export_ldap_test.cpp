/*
 * Runs the device export against a live LDAP server and compares the resulting file with
 * hand-written CSV lines. Before each test SetUp adds the extra contacts to the server's seed
 * data, creates the program directory and installs a default configuration. The tests then export,
 * read the file back through Read and compare it with SortedDevices, while events_ collects the
 * error events. The tests also list directories, so that a temp file left behind shows up as an
 * extra entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/export/auto_export.h"
#include "common/directory/parent_container.h"
#include "common/csv/device_list_csv.h"
#include "platform/base/files.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory_errors.h"
#include "platform/eventlog/eventlog.h"
#include "tests/support/slapd_fixture.h"

namespace {

namespace fs = std::filesystem;

// Contacts beside the seed's "Pager One" and "Pager Two" (PAGE) and "SMS Three" (another type): one
// in a unit whose name holds "/", and four that the search finds but the export leaves out.
constexpr const char* kExtraContacts = R"(dn: OU=Sales/Marketing,DC=quorvane,DC=test
objectClass: organizationalUnit
ou: Sales/Marketing

dn: CN=Pager Four,OU=Sales/Marketing,DC=quorvane,DC=test
objectClass: contact
cn: Pager Four
displayName: Pager "Four"
mailNickname: pager4
targetAddress: PAGE:T/SNPP:snpp.example:444:0:0:::160/555/666///0/15/0/fff/0
extensionData: QVNXRD:P12~~~~/SNPP:snpp.example:444:0:0:::160/12///////Alphanumeric/Two Way Co/15/0/fff/0/1/1/555/666
extensionAttribute1: 1
legacyExchangeDN: /cn=Recipients/cn=pager4

dn: CN=Lower Case,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Lower Case
displayName: Lower Case
targetAddress: page:A/TAP:5551212:1200::0:80/1///80/1/5/ffffff/ffffff
extensionData: QVNXRD:1/TAP:5551212:1200::0:80/0///80////Alphanumeric/Acme Paging/1/5/ffffff/ffffff/0/0/

dn: CN=No Record,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: No Record
displayName: No Record
targetAddress: PAGE:A/TAP:5551212:1200::0:80/2///80/1/5/ffffff/ffffff

dn: CN=Other Data,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Other Data
displayName: Other Data
targetAddress: PAGE:A/TAP:5551212:1200::0:80/3///80/1/5/ffffff/ffffff
extensionData: QVNXRE:3/TAP:5551212:1200::0:80/0///80////Alphanumeric/Acme Paging/1/5/ffffff/ffffff/0/0/

dn: CN=Short Record,CN=Users,DC=quorvane,DC=test
objectClass: contact
cn: Short Record
displayName: Short Record
targetAddress: PAGE:A/TAP:5551212:1200::0:80/4///80/1/5/ffffff/ffffff
extensionData: QVNXRD:4/TAP:5551212:1200::0:80/0///80////Alphanumeric/Acme Paging/1/5/ffffff
)";

// The order matters to EachRunReplacesTheWholeFile, which picks lines by index: 0 is Pager One, 1
// is Pager Two, 2 is Pager Four. Quotes inside a value are doubled, so the display name Pager
// "Four" is expected as "Pager ""Four""". A missing legacyExchangeDN, as for Pager Two, gives an
// empty quoted field.
const std::vector<std::string> kWantLines = {
    "\"CN=Users,DC=quorvane,DC=test\",\"/o=First Organization/ou=First Administrative Group\",\"Pager One\","
    "\"pager1\",Alphanumeric,No,\"Acme Paging\",\"TAP:5551212:1200::0:80\",1234567,,No,80,1,7,ffffff,ffffff,N,"
    "\"CN=Alice Admin,CN=Users,DC=quorvane,DC=test\"",
    "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Pager Two\",\"pager2\",Numeric,No,\"Beep Co\",\"DTMF:5553434:8:2:*\","
    "7654321,,No,,0,0,ffffff,0,Y,\"\"",
    "\"OU=Sales/Marketing,DC=quorvane,DC=test\",\"/cn=Recipients/cn=pager4\",\"Pager \"\"Four\"\"\",\"pager4\","
    // extensionAttribute1 "1" holds no ",": no setting, read as "0,".
    "Alphanumeric,Yes,\"Two Way Co\",\"SNPP:snpp.example:444:0:0:::160\",P12~~~~,555/666,Yes,,15,12,fff,0,Y,\"\"",
};

class AutoExportLdapTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    // The base class goes first, since slapd() has to be running before it can take the extra
    // contacts.
    SlapdFixture::SetUp();
    std::string error;
    ASSERT_TRUE(slapd().AddLdif(kExtraContacts, &error)) << error;
    // The export does not create missing directories, so the program directory has to exist before
    // AutoExportDevices runs.
    fs::create_directories(qvnx::base::ProgramDirectory());
    SetConfigurationForTest(GatewayConfiguration{});
  }

  static std::string Read(const fs::path& file) {
    std::string text;
    EXPECT_TRUE(qvnx::base::ReadWholeFile(file, text)) << file;
    return text;
  }

  // The data lines of a list, sorted (the server decides the order of the rows).
  static std::vector<std::string> SortedDevices(const std::string& list) {
    std::vector<std::string> lines = csv::SplitCsvLines(list);
    // EXPECT is used because ASSERT cannot be used in a function that returns a value. The test
    // therefore runs on after a failure, and the check below keeps front() and erase() off an
    // empty vector.
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) {
      EXPECT_EQ(lines.front(), csv::DeviceListCsvHeader());
      lines.erase(lines.begin());
    }
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  static std::vector<std::string> Sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  // Sorted, because directory_iterator gives no fixed order and the tests compare whole lists of
  // names.
  static std::vector<std::string> Entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  qvnx::eventlog::MemoryEventSink events_;
};

// The path through AutoExportDevices, with the address type taken from the default configuration;
// the wanted lines hold only if that type is PAGE.
TEST_F(AutoExportLdapTest, WritesEveryDeviceOfTheAddressTypeToTheProgramDirectory) {
  AutoExportDevices();
  const fs::path file = qvnx::base::ProgramDirectory() / "AutoExport.csv";
  const std::string list = Read(file);
  EXPECT_TRUE(list.starts_with(csv::DeviceListCsvHeaderLine()));
  EXPECT_TRUE(list.ends_with("\r\n"));
  // Equal counts expose a line feed written without its carriage return, which the check of the
  // last two bytes alone would miss.
  EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), std::count(list.begin(), list.end(), '\r'));
  EXPECT_EQ(SortedDevices(list), Sorted(kWantLines));
  EXPECT_EQ(Entries(qvnx::base::ProgramDirectory()), std::vector<std::string>{"AutoExport.csv"});
  // Contacts without a usable device record are passed over silently: "No Record", "Other Data"
  // and "Short Record" are in the search base, and none of them may raise an event.
  EXPECT_TRUE(events_.WithId(1001).empty());
}

TEST_F(AutoExportLdapTest, EachRunReplacesTheWholeFile) {
  const fs::path file = qvnx::base::ProgramDirectory() / "AutoExport.csv";
  {
    std::ofstream old(file, std::ios::binary);
    // Much longer than the exported list, so a write over the old bytes without replacing the file
    // would leave a tail of x behind.
    old << std::string(10000, 'x');
  }
  int32_t devices = -1;
  ASSERT_EQ(ExportDevicesToFile("PAGE", file, &devices), S_OK);
  // Pager One, Pager Two and Pager Four. Deleting Pager One below must bring the count to 2 and
  // take its line out of the file.
  EXPECT_EQ(devices, 3);
  std::string error;
  ASSERT_TRUE(slapd().AddLdif("dn: CN=Pager One,CN=Users,DC=quorvane,DC=test\nchangetype: delete\n", &error)) << error;
  ASSERT_EQ(ExportDevicesToFile("PAGE", file, &devices), S_OK);
  EXPECT_EQ(devices, 2);
  EXPECT_EQ(SortedDevices(Read(file)), Sorted({kWantLines[1], kWantLines[2]}));
}

// Each type passes two gates: the server's filter, then the case-sensitive prefix check on the
// returned rows. For "page" the filter also returns the PAGE contacts, and the prefix check leaves
// only "Lower Case". The last three types hold filter syntax; with escaping, "*" looks for an
// address that begins with a literal star, and there is none.
TEST_F(AutoExportLdapTest, AddressTypesAreMatchedExactlyAndCannotWidenTheFilter) {
  const fs::path file = qvnx::base::ProgramDirectory() / "AutoExport.csv";
  struct {
    const char* type;
    int32_t devices;
  } const cases[] = {
      {"page", 1},  // the search ignores case; only "Lower Case" is written in lower case
      {"SMS", 0},   // "SMS Three" holds no device record
      {"*", 0},
      {"PAGE:*)(objectClass=*", 0},
      {"PAGE)(|(targetAddress=*", 0},
  };
  for (const auto& c : cases) {
    int32_t devices = -1;
    ASSERT_EQ(ExportDevicesToFile(c.type, file, &devices), S_OK) << c.type;
    EXPECT_EQ(devices, c.devices) << c.type;
    std::vector<std::string> lines = csv::SplitCsvLines(Read(file));
    // A search without a match still succeeds and writes a file with the header alone, hence the
    // one added line.
    EXPECT_EQ(lines.size(), static_cast<size_t>(c.devices) + 1) << c.type;
    if (c.devices == 1 && lines.size() == 2) {
      EXPECT_NE(lines[1].find("\"Lower Case\""), std::string::npos) << c.type;
    }
  }
}

// The directory is stopped last, because the two write failures come about only after a successful
// search.
TEST_F(AutoExportLdapTest, FailuresAreReportedAndLeaveThePreviousFileWhole) {
  const fs::path dir = qvnx::base::ProgramDirectory();
  const fs::path file = dir / "AutoExport.csv";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic(file, "yesterday\r\n"));

  // The target cannot be replaced: the temp file is written and must not be left behind.
  const fs::path blocked = dir / "blocked";
  // A directory that is not empty stands where the file should go, so the final rename fails. Its
  // errno is not among those WriteFailure lists, which gives the general write fault.
  fs::create_directories(blocked / "AutoExport.csv" / "keep");
  EXPECT_EQ(ExportDevicesToFile("PAGE", blocked / "AutoExport.csv"), HRESULT_FROM_WIN32(ERROR_WRITE_FAULT));
  EXPECT_EQ(Entries(blocked), std::vector<std::string>{"AutoExport.csv"});
  EXPECT_EQ(Entries(blocked / "AutoExport.csv"), std::vector<std::string>{"keep"});

  // A program directory that does not exist.
  EXPECT_EQ(ExportDevicesToFile("PAGE", dir / "missing" / "AutoExport.csv"), HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND));
  // The export must not create the missing directory itself; ENOENT is reported as a path that was
  // not found.
  EXPECT_FALSE(fs::exists(dir / "missing"));

  // The directory is down.
  slapd().Stop();
  EXPECT_TRUE(FAILED(ExportDevicesToFile("PAGE", file)));
  EXPECT_EQ(Read(file), "yesterday\r\n");
  // "blocked" comes from the first step; a further name here would be a leftover temp file.
  EXPECT_EQ(Entries(dir), (std::vector<std::string>{"AutoExport.csv", "blocked"}));

  std::vector<qvnx::eventlog::EventRecord> reported = events_.WithId(1001);
  // One event for each of the three failed exports, so no failure is reported twice or passed
  // over.
  ASSERT_EQ(reported.size(), 3u);
  for (const auto& e : reported) {
    EXPECT_EQ(e.type, qvnx::eventlog::kError) << e.text;
    EXPECT_NE(e.text.find("daily device export"), std::string::npos) << e.text;
  }
}

// A slash or an escaped comma belongs to the value and must not split the name: CN=Smith\, Ann is
// one part, and its parent starts at OU=Sales/Marketing. The name "CN=Gone,..." is well formed but
// has no entry, which shows that GetParentContainerDN consults the directory instead of only
// cutting the text.
TEST_F(AutoExportLdapTest, ParentContainerOfNamesWithSlashesAndEscapes) {
  std::string error;
  ASSERT_TRUE(slapd().AddLdif("dn: CN=Smith\\, Ann,OU=Sales/Marketing,DC=quorvane,DC=test\n"
                              "objectClass: contact\ncn: Smith, Ann\n",
                              &error))
      << error;
  struct {
    const char* dn;
    HRESULT hr;
    const char* container;
  } const cases[] = {
      {"CN=Pager Four,OU=Sales/Marketing,DC=quorvane,DC=test", S_OK, "OU=Sales/Marketing,DC=quorvane,DC=test"},
      {"CN=Smith\\, Ann,OU=Sales/Marketing,DC=quorvane,DC=test", S_OK, "OU=Sales/Marketing,DC=quorvane,DC=test"},
      {"CN=Pager One,CN=Users,DC=quorvane,DC=test", S_OK, "CN=Users,DC=quorvane,DC=test"},
      {"CN=Gone,CN=Users,DC=quorvane,DC=test", HRESULT_FROM_WIN32(qvnx::directory::ERROR_DS_NO_SUCH_OBJECT), "unchanged"},
      {"not a name", qvnx::directory::E_ADS_BAD_PATHNAME, "unchanged"},
  };
  for (const auto& c : cases) {
    // The marker shows that a failed lookup leaves the caller's string as it was.
    std::string container = "unchanged";
    EXPECT_EQ(GetParentContainerDN(c.dn, container), c.hr) << c.dn;
    EXPECT_EQ(container, c.container) << c.dn;
  }
}

}  // namespace
