// qvnximpexp against a private slapd: the CSV export checked against ldapsearch, the import of an
// edited export (creation, change, deletion, a failing line and a refused non-device), and the client
// data files of -X compared byte for byte with the blocks worked out for the seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/device/device_record.h"
#include "common/devimport/device_contact_writer.h"
#include "common/devimport/import_row.h"
#include "common/services/service_list.h"
#include "platform/base/base64.h"
#include "platform/base/cp1252.h"
#include "platform/base/files.h"
#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "tests/support/program_runner.h"
#include "tests/support/provider_share.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
namespace dir = qvnx::directory;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::TextLines;

const std::string kImpExp = QVNX_PROGRAM_QVNXIMPEXP;
const std::string kUsers = "CN=Users,DC=quorvane,DC=test";

const std::string kHeader =
    "DistinguishedName,LegacyDN,Display Name,Alias,Type,2-Way,Service,Access List,PIN,Alternate PIN,Use Alternate "
    "PIN,Legacy Maximum Page Length,Features,Counter,Weekday Time Restrictions,Weekend Time Restrictions,"
    "RemindersEnable,RemindersFromDN";
const std::string kPagerOneLine =
    "\"CN=Users,DC=quorvane,DC=test\",\"/o=First Organization/ou=First Administrative Group\",\"Pager One\","
    "\"pager1\",Alphanumeric,No,\"Acme Paging\",\"TAP:5551212:1200::0:80\",1234567,,No,80,1,7,ffffff,ffffff,N,"
    "\"CN=Alice Admin,CN=Users,DC=quorvane,DC=test\"";
const std::string kPagerTwoLine =
    "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Pager Two\",\"pager2\",Numeric,No,\"Beep Co\",\"DTMF:5553434:8:2:*\","
    "7654321,,No,,0,0,ffffff,0,Y,\"\"";

std::string ReadFile(const fs::path& path) {
  std::string text;
  EXPECT_TRUE(qvnx::base::ReadWholeFile(path, text)) << path;
  return text;
}

// The values of the "GUID=" lines of a client data file, in order.
std::vector<std::string> GuidsIn(const std::string& text) {
  std::vector<std::string> guids;
  for (size_t at = text.find("   GUID="); at != std::string::npos; at = text.find("   GUID=", at + 1)) {
    guids.push_back(text.substr(at + 8, 38));
  }
  return guids;
}

std::string GuidTextOf(const std::string& b) {
  auto u = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(b[i])); };
  return qvnx::base::Format("{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}", u(3), u(2),
                            u(1), u(0), u(5), u(4), u(7), u(6), u(8), u(9), u(10), u(11), u(12), u(13), u(14), u(15));
}

class ImpExpLdapTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    root_ = fs::path(std::getenv("QVNX_ROOT"));
    previous_ = fs::current_path();
    fs::create_directories(root_ / "work");
    fs::current_path(root_ / "work");
    // Services.dat on the connector share of MYSERVER.
    ASSERT_EQ(qvnx::testing::WriteProviderList("MYSERVER",
                                               [](CServiceList& services) {
                                                 ServiceProviderEntry* acme = services.AddNewEntry();
                                                 acme->Name = "Acme Paging";
                                                 acme->AccessList = "TAP:5559999:2400:pw:0:100";
                                                 acme->DefaultMaxLength = 100;
                                                 acme->MaxPages = 2;
                                                 ServiceProviderEntry* beep = services.AddNewEntry();
                                                 beep->Name = "Beep Co";
                                                 beep->AccessList = "DTMF:5550000:8:2:*";
                                               }),
              0u);
  }
  void TearDown() override {
    fs::current_path(previous_);
    SlapdFixture::TearDown();
  }

  ProgramResult Run(const std::vector<std::string>& args) { return RunProgram(kImpExp, args); }

  fs::path root_;
  fs::path previous_;
};

TEST_F(ImpExpLdapTest, ExportWritesOneLinePerDeviceOfTheType) {
  ProgramResult r = Run({"-E", "-APAGE", "-Fdevices.csv"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, "");
  const std::string text = ReadFile("devices.csv");
  EXPECT_TRUE(text.ends_with("\r\n"));
  std::vector<std::string> lines = TextLines(text);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), kHeader);
  std::vector<std::string> devices(lines.begin() + 1, lines.end());
  std::vector<std::string> want = {kPagerOneLine, kPagerTwoLine};
  std::sort(devices.begin(), devices.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(devices, want);

  // The same devices as ldapsearch finds.
  ProgramResult search = RunProgram("/usr/bin/ldapsearch", {"-LLL", "-Y", "EXTERNAL", "-H", slapd().ldapi_uri(), "-b",
                                                            qvnx::testing::kTestDomainDn, "(targetAddress=PAGE:*)",
                                                            "displayName"});
  ASSERT_EQ(search.exit_code, 0) << search.output;
  std::vector<std::string> names;
  for (const std::string& l : TextLines(search.output)) {
    if (l.starts_with("displayName: ")) names.push_back(l.substr(13));
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Pager One", "Pager Two"}));

  // A second run replaces the file; a type without devices gives the header alone.
  ASSERT_EQ(Run({"-E", "-Asms", "-Fdevices.csv"}).exit_code, 0);  // "SMS Three" is of type SMS, not sms
  EXPECT_EQ(ReadFile("devices.csv"), kHeader + "\r\n");
}

TEST_F(ImpExpLdapTest, ImportAppliesTheEditedExport) {
  const std::string bad = "\"OU=Nowhere,DC=quorvane,DC=test\",\"\",\"Lost Pager\",\"lost\",Alphanumeric,No,\"\","
                          "\"TAP:5551212\",1,,No,80,0,0,ffffff,ffffff,N,\"\"";
  const std::string edited =
      kHeader + "\r\n" +
      // Pager One: new PIN, an emptied access list that takes the provider's, and the length from
      // Services.dat.
      "\"CN=Users,DC=quorvane,DC=test\",\"/o=First Organization/ou=First Administrative Group\",\"Pager One\","
      "\"renamed\",Alphanumeric,No,\"Acme Paging\",\"\",1111111,,No,80,1,7,ffffff,ffffff,Y,\"\"\r\n" +
      "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Pager Two\",\"pager2\",Numeric,No,\"DELETE\",\"\",,,No,,0,0,,,,\r\n" +
      bad + "\r\n" +
      "\"CN=Users,DC=quorvane,DC=test\",\"/o=Org\",\"Pager, New #1\",\"new1\",N,No,\"Beep Co\",\"\",4242,,No,,0,"
      "0,ff00,0,N,\"\"\r\n" +
      // A user is not a device contact: it is neither deleted nor changed.
      "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Bob Builder\",\"bob\",N,No,\"delete\",\"\",,,No,,0,0,,,,\r\n";
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("edited.csv", edited));

  ProgramResult r = Run({"-I", "-APAGE", "-Fedited.csv", "-SMYSERVER"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("An error was encountered when attempting to create the device object Lost Pager.  A "
                          "failure occurred when obtaining an interface for the directory object "
                          "LDAP://OU=Nowhere,DC=quorvane,DC=test.  There is no such object on the server.\r\n "
                          "(0x80072030)"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("Please be sure you have sufficient rights to the AD.  As a result of this error, the "
                          "device cannot be created.\n"),
            std::string::npos);
  EXPECT_NE(r.output.find("An error was encountered when attempting to delete the device object Bob Builder.  A "
                          "failure occurred when performing the delete for the directory object "
                          "LDAP://CN=Users,DC=quorvane,DC=test."),
            std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("pw"), std::string::npos) << "no access entry is printed";

  const std::string one = "CN=Pager One," + kUsers;
  const std::string oneAddress = "PAGE:A/TAP:5559999:2400:pw:0:100/1111111///100/1/2/ffffff/ffffff";
  EXPECT_EQ(AttributeValues(one, "targetAddress"), std::vector<std::string>{oneAddress});
  EXPECT_EQ(AttributeValues(one, "mailNickname"), std::vector<std::string>{"pager1"});  // kept on an existing contact
  EXPECT_EQ(AttributeValues(one, "extensionAttribute1"), std::vector<std::string>{"1,"});
  std::vector<std::string> proxies = AttributeValues(one, "proxyAddresses");
  std::sort(proxies.begin(), proxies.end());
  EXPECT_EQ(proxies, (std::vector<std::string>{oneAddress, "SMTP:pager1@quorvane.test"}));
  std::vector<std::string> data = AttributeValues(one, "extensionData");
  ASSERT_FALSE(data.empty());
  EXPECT_EQ(data.front(), "QVNXRD:1111111/TAP:5559999:2400:pw:0:100/7/300//100/8/2/*/Alphanumeric/Acme Paging/1/2/"
                          "ffffff/ffffff/0/0/");

  EXPECT_TRUE(AttributeValues("CN=Pager Two," + kUsers, "cn").empty());  // deleted
  EXPECT_EQ(AttributeValues("CN=Bob Builder," + kUsers, "cn"), std::vector<std::string>{"Bob Builder"});
  EXPECT_TRUE(AttributeValues("CN=Lost Pager,OU=Nowhere,DC=quorvane,DC=test", "cn").empty());

  const std::string created = "CN=Pager\\, New #1," + kUsers;
  const std::string newAddress = "PAGE:N/DTMF:5550000:8:2:*/4242////0/ff00/0";
  EXPECT_EQ(AttributeValues(created, "displayName"), std::vector<std::string>{"Pager, New #1"});
  EXPECT_EQ(AttributeValues(created, "targetAddress"), std::vector<std::string>{newAddress});
  EXPECT_EQ(AttributeValues(created, "proxyAddresses"), std::vector<std::string>{newAddress});
  EXPECT_EQ(AttributeValues(created, "extensionName"), std::vector<std::string>{"QVNX"});
  EXPECT_EQ(AttributeValues(created, "legacyExchangeDN"), std::vector<std::string>{"/o=Org/cn=Recipients/cn=new1"});
  EXPECT_EQ(AttributeValues(created, "extensionData"),
            std::vector<std::string>{"QVNXRD:4242/DTMF:5550000:8:2:*/0/300//0/8/2/*/N/Beep Co/0/0/ff00/0/0/0/"});
}

TEST_F(ImpExpLdapTest, ClientDataFilesOfTheSeed) {
  std::string error;
  ASSERT_TRUE(slapd().AddLdif("dn: CN=On Call,CN=Users,DC=quorvane,DC=test\nobjectClass: group\ncn: On Call\n"
                              "member: CN=Pager One,CN=Users,DC=quorvane,DC=test\n"
                              "member: CN=Pager Two,CN=Users,DC=quorvane,DC=test\n\n"
                              "dn: CN=Pager One,CN=Users,DC=quorvane,DC=test\nchangetype: modify\n"
                              "replace: telephoneNumber\ntelephoneNumber: 555-0101\n",
                              &error))
      << error;
  ProgramResult r = Run({"-X", "-APAGE", "-SMYSERVER"});
  ASSERT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output,
            "Exporting Service Provider list from server MYSERVER.\n"
            "   Processing Acme Paging.\n"
            "   Processing Beep Co.\n"
            "Exporting Device list for PAGE devices from active directory.\n"
            "   Processing Pager One.\n"
            "   Processing Pager Two.\n");

  const std::string providers = ReadFile("ServiceProviders.dat");
  const std::vector<std::string> providerGuids = GuidsIn(providers);
  ASSERT_EQ(providerGuids.size(), 2u);
  EXPECT_EQ(providers, "BEGINSERVICEPROVIDER\r\n   GUID=" + providerGuids[0] +
                           "\r\n   DISPLAYNAME=Acme Paging\r\n   TYPE=PAGER_ALPHANUMERIC_1WAY\r\n"
                           "   ADDRESS=TAP:5559999:2400:pw:0:100\r\n   ENDSERVICEPROVIDER\r\n"
                           "BEGINSERVICEPROVIDER\r\n   GUID=" +
                           providerGuids[1] +
                           "\r\n   DISPLAYNAME=Beep Co\r\n   TYPE=PAGER_ALPHANUMERIC_1WAY\r\n"
                           "   ADDRESS=DTMF:5550000:8:2:*\r\n   ENDSERVICEPROVIDER\r\n");

  const std::string devices = ReadFile("Devices.dat");
  const std::vector<std::string> guids = GuidsIn(devices);
  ASSERT_EQ(guids.size(), 3u);  // two devices, one group
  std::unique_ptr<dir::DirectoryObject> o;
  dir::Value v;
  ASSERT_EQ(dir::OpenObject("LDAP://CN=Pager One," + kUsers, o), S_OK);
  ASSERT_EQ(o->Get("objectGUID", v), S_OK);
  const std::string one = GuidTextOf(v.text);
  ASSERT_EQ(dir::OpenObject("LDAP://CN=Pager Two," + kUsers, o), S_OK);
  ASSERT_EQ(o->Get("objectGUID", v), S_OK);
  const std::string two = GuidTextOf(v.text);
  auto device = [](const std::string& g, const std::string& provider, const std::string& rest) {
    return "BEGINDEVICE\r\n   GUID=" + g + "\r\n   SERVICE_PROVIDER=" + provider + "\r\n" + rest + "   ENDDEVICE\r\n";
  };
  EXPECT_EQ(devices,
            device(one, providerGuids[0],
                   "   TYPE=PAGER_ALPHANUMERIC_1WAY\r\n   DISPLAYNAME=Pager One\r\n   ADDRESS=TAP:5551212:1200::0:80\r\n"
                   "   DATA1=555-0101\r\n   DATA2=\r\n   DATA3=\r\n   SINGLEPIN=Yes\r\n   PIN-TAP=1234567\r\n"
                   "   PIN-SNPP=1234567\r\n   PIN-WCTP=1234567\r\n   PIN-SMPP=1234567\r\n   PIN-SMTP=1234567\r\n"
                   "   CONTENT=PROMPT\r\n   CUSTOMMESSAGE=\r\n   SENDCOUNTER=Yes\r\n   COUNTER=7\r\n") +
                device(two, providerGuids[1],
                       "   TYPE=PAGER_NUMERIC\r\n   DISPLAYNAME=Pager Two\r\n   ADDRESS=DTMF:5553434:8:2:*\r\n"
                       "   DATA1=\r\n   DATA2=\r\n   DATA3=\r\n   SINGLEPIN=Yes\r\n   PIN-TAP=7654321\r\n"
                       "   PIN-SNPP=7654321\r\n   PIN-WCTP=7654321\r\n   PIN-SMPP=7654321\r\n   PIN-SMTP=7654321\r\n"
                       "   CONTENT=PROMPT\r\n   CUSTOMMESSAGE=\r\n   SENDCOUNTER=No\r\n   COUNTER=0\r\n") +
                "BEGINGROUP\r\n   GUID=" + guids[2] + "\r\n   DISPLAYNAME=On Call\r\n   MEMBER-DEVICE=" + one +
                "\r\n   MEMBER-DEVICE=" + two + "\r\n   ENDGROUP\r\n");
}

// A device contact in CN=Users as LDIF; texts in Windows-1252, stored as UTF-8. Its targetAddress and
// proxy address are the ones the import builds from the record.
struct DeviceContactEntry {
  std::string name;  // displayName, and cn unless `cn` is given
  std::string alias;
  std::string record;
  std::string reminders;  // "" for none
  std::string legacyDn;   // "" for none
  std::string cn = "";    // a contact renamed since it was made: its cn is no longer its display name
};

std::string Ldif(const DeviceContactEntry& e) {
  auto b64 = [](const std::string& text) { return qvnx::base::Base64Encode(qvnx::base::AnsiToUtf8(text)); };
  device::DeviceRecord record;
  EXPECT_EQ(device::DecodeDeviceRecord(e.record, record), 1) << e.record;
  const std::string address = devimport::BuildTargetAddress("PAGE", record);
  const std::string cn = e.cn.empty() ? e.name : e.cn;
  std::string ldif = "dn:: " + b64(devimport::DeviceRelativeName(cn) + "," + kUsers) +
                     "\nobjectClass: contact\ncn:: " + b64(cn) + "\ndisplayName:: " + b64(e.name) +
                     "\nmailNickname: " + e.alias + "\ntargetAddress: " + address + "\nproxyAddresses: " + address +
                     "\nextensionName: QVNX\nextensionData:: " + qvnx::base::Base64Encode(e.record) + "\n";
  if (!e.reminders.empty()) ldif += "extensionAttribute1: " + e.reminders + "\n";
  if (!e.legacyDn.empty()) ldif += "legacyExchangeDN: " + e.legacyDn + "\n";
  return ldif + "\n";
}

class ImpExpRoundTripTest : public ImpExpLdapTest {
 protected:
  // Every contact below the domain with its user attributes, as ldapsearch prints them; within an
  // entry the attributes in name order (the server moves a replaced attribute to the end), each one's
  // values in the server's order.
  std::string Dump() {
    ProgramResult r = RunProgram("/usr/bin/ldapsearch", {"-LLL", "-o", "ldif-wrap=no", "-Y", "EXTERNAL", "-H",
                                                         slapd().ldapi_uri(), "-b", qvnx::testing::kTestDomainDn,
                                                         "(objectClass=contact)", "*"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::string dump;
    std::vector<std::string> entry;
    auto flush = [&] {
      std::stable_sort(entry.begin(), entry.end(), [](const std::string& a, const std::string& b) {
        return a.substr(0, a.find(':')) < b.substr(0, b.find(':'));
      });
      for (const std::string& l : entry) dump += l + "\n";
      dump += "\n";
      entry.clear();
    };
    for (const std::string& l : TextLines(r.output)) {
      if (l.empty()) {
        flush();
      } else {
        entry.push_back(l);
      }
    }
    flush();
    return dump;
  }
};

TEST_F(ImpExpRoundTripTest, ImportOfTheExportChangesNothing) {
  const DeviceContactEntry kinds[] = {
      // A provider that Services.dat does not hold, with settings carried from an older provider; no
      // legacyExchangeDN and no reminder settings.
      {"Pager Carried", "carried",
       "QVNXRD:555/TAP:5551212:1200::0:80/3/1200,7,E,1/pw2/80/9/4/#/Alphanumeric/Gone Co/1/4/ffffff/ffffff/0/0/", "",
       ""},
      // A provider of Services.dat, and the device's own access list; a legacyExchangeDN that begins with
      // /cn=; reminder settings without ",".
      {"Pager Own List", "own",
       "QVNXRD:777/TAP:5557777:1200::0:80/2/300//80/8/2/*/Alphanumeric/Acme Paging/1/5/ffffff/ffffff/0/0/", "1",
       "/cn=Recipients/cn=own"},
      // Its own access list and no provider at all.
      {"Pager No Provider", "noprov",
       "QVNXRD:888/TAP:5558888:1200::0:80/4/300//80/8/2/*/Alphanumeric//0/1/ffffff/ff/0/0/", "0,", ""},
      // Renamed since it was made: the export and the import know it by its display name.
      {"Pager Renamed", "renamed",
       "QVNXRD:999/TAP:5559999:1200::0:80/5/300//80/8/2/*/Alphanumeric/Acme Paging/0/2/ff/ff/0/0/", "0,",
       "/o=Org/cn=Recipients/cn=renamed", "Pager Named First"},
      // What a spreadsheet would take for a formula, number or date; quotes, a comma, a line break.
      {"=SUM(1,2) \"q\"\nLine", "@sum", "QVNXRD:0123/DTMF:5553434:8:2:*/0///////Numeric/Beep Co/0//3e4/ff/0/0/", "0",
       ""},
      // A Windows-1252 letter; a legacyExchangeDN of another form; alternate PINs.
      {"M\xFCller Pager", "mueller",
       "QVNXRD:42/TAP:5551212:1200::0:80/1/300//80/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/1/1/-43/44",
       "0,CN=Alice Admin,CN=Users,DC=quorvane,DC=test", "/o=Org/cn=Other/cn=x"},
      // Windows-1252 names whose bytes also form UTF-8: C3 BC (A tilde, one quarter) is UTF-8 for u umlaut,
      // C9 92 (E acute, right quote) for a letter Windows-1252 lacks. The line above shows the file is
      // Windows-1252, and they are written and read back as they are.
      {"M\xC3\xBCller Mojibake", "mojibake",
       "QVNXRD:43/TAP:5551212:1200::0:80/1/300//80/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/", "", ""},
      {"JOS\xC9\x92s Pager", "jose",
       "QVNXRD:44/TAP:5551212:1200::0:80/1/300//80/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/", "", ""},
      // A WCTP path with "/" (the record's "(47)"), written as typed.
      {"Pager Web", "web",
       "QVNXRD:45/WCTP:w.example:443:wctp(47)send:1:id:code:/0///////Alphanumeric/Web Co/0//ffffff/ffffff/0/0/", "",
       ""},
  };
  std::string ldif;
  for (const DeviceContactEntry& e : kinds) ldif += Ldif(e);
  AddEntries(ldif);

  ProgramResult first = Run({"-E", "-APAGE", "-Ffirst.csv"});
  ASSERT_EQ(first.exit_code, 0) << first.output;
  const std::string before = Dump();
  ProgramResult import = Run({"-I", "-APAGE", "-Ffirst.csv", "-SMYSERVER"});
  ASSERT_EQ(import.exit_code, 0) << import.output;
  EXPECT_EQ(Dump(), before);
  ASSERT_EQ(Run({"-E", "-APAGE", "-Fsecond.csv"}).exit_code, 0);
  EXPECT_EQ(ReadFile("second.csv"), ReadFile("first.csv"));
  EXPECT_EQ(TextLines(ReadFile("first.csv")).size(), 1u + 2u + std::size(kinds) + 1u);  // a line break in a name
  EXPECT_NE(ReadFile("first.csv").find("\"M\xC3\xBCller Mojibake\""), std::string::npos);
  EXPECT_NE(ReadFile("first.csv").find("\"JOS\xC9\x92s Pager\""), std::string::npos);
  EXPECT_NE(ReadFile("first.csv").find("\"WCTP:w.example:443:wctp/send:1:id:code:\""), std::string::npos);
}

TEST_F(ImpExpRoundTripTest, ACopiedLineWithANewNameAndPinChangesNoDevice) {
  ASSERT_EQ(Run({"-E", "-APAGE", "-Fdevices.csv"}).exit_code, 0);
  std::string list = ReadFile("devices.csv");
  ASSERT_NE(list.find(kPagerOneLine), std::string::npos) << list;
  // A spreadsheet user adds a device by copying Pager One's row and changing its name and PIN only.
  std::string copy = kPagerOneLine;
  copy.replace(copy.find("Pager One"), 9, "Pager Copy");
  copy.replace(copy.find("1234567"), 7, "7777777");
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("devices.csv", list + copy + "\r\n"));
  const std::string before = Dump();

  ProgramResult r = Run({"-I", "-APAGE", "-Fdevices.csv", "-SMYSERVER"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_EQ(r.output,
            "An error was encountered when attempting to import line 4 of the import file (the device object Pager "
            "Copy).  The device contact CN=Pager One," + kUsers + " holds its alias already; no device was created "
            "or changed from it.  The parameter is incorrect.\r\n (0x80070057)\n");
  EXPECT_EQ(Dump(), before);
}

TEST_F(ImpExpRoundTripTest, LinesThatDoNotReadAsDevicesAreRefusedWithTheirNumber) {
  int n = 0;  // every line's device has an alias and a PIN of its own
  auto line = [&](const std::string& name) {
    const std::string id = std::to_string(++n);
    return "\"" + kUsers + "\",\"\"," + name + ",\"a" + id + "\",Alphanumeric,No,\"Acme Paging\",\"\"," + id +
           ",,No,80,0,0,ffffff,ffffff,N,\"\"\r\n";
  };
  const std::string bom = "\xEF\xBB\xBF";
  const std::string list = bom + kHeader + "\r\n" + line("\"Fine \"\"One\"\"\"") +  // 2
                           line("\"He said \"hi\", ok\"") +                          // 3: a quote not doubled
                           "\"" + kUsers + "\",\"\",\"Short\"\r\n" +                  // 4: three columns
                           line("\"\xC5\x81\xC3\xB3" "d\xC5\xBA Pager\"") +          // 5: not Windows-1252
                           line("\"M\xC3\xBCller\r\nPager\"") +                      // 6 and 7: UTF-8, a line break
                           line("\"Open");                                           // 8: a quote never closed
  ASSERT_TRUE(qvnx::base::WriteFileAtomic("bad.csv", list));
  const std::string before = Dump();

  ProgramResult r = Run({"-I", "-APAGE", "-Fbad.csv", "-SMYSERVER"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  for (int refused : {3, 4, 5, 8}) {
    EXPECT_NE(r.output.find("attempting to read line " + std::to_string(refused) + " of the import file"),
              std::string::npos)
        << refused << "\n"
        << r.output;
  }
  for (int read : {2, 6, 7}) {
    EXPECT_EQ(r.output.find("read line " + std::to_string(read) + " "), std::string::npos) << read;
  }
  std::vector<std::string> names;
  for (const std::string& l : TextLines(Dump())) {
    if (l.starts_with("displayName")) names.push_back(l);
  }
  std::vector<std::string> seeded;
  for (const std::string& l : TextLines(before)) {
    if (l.starts_with("displayName")) seeded.push_back(l);
  }
  seeded.push_back("displayName: Fine \"One\"");
  seeded.push_back("displayName:: " + qvnx::base::Base64Encode("M\xC3\xBCller\r\nPager"));
  std::sort(names.begin(), names.end());
  std::sort(seeded.begin(), seeded.end());
  EXPECT_EQ(names, seeded);
}

TEST_F(ImpExpRoundTripTest, NamesAListWouldAlterAreLeftOutAndReported) {
  const std::string lodz = "\xC5\x81\xC3\xB3" "d\xC5\xBA";  // UTF-8; "?\xF3" "d?" in Windows-1252
  AddEntries("dn:: " + qvnx::base::Base64Encode("CN=" + lodz + " Pager," + kUsers) +
             "\nobjectClass: contact\ncn:: " + qvnx::base::Base64Encode(lodz + " Pager") +
             "\ndisplayName:: " + qvnx::base::Base64Encode(lodz + " Pager") +
             "\nmailNickname: lodz\ntargetAddress: PAGE:A/TAP:1/1///80/0/0/ffffff/ffffff\nextensionName: QVNX\n"
             "extensionData:: " +
             qvnx::base::Base64Encode("QVNXRD:1/TAP:1/0///80////Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/") + "\n\n" +
             // A Windows-1252 name whose bytes also form UTF-8, in a list where nothing else shows that the
             // file is Windows-1252: a reader would take the file for UTF-8.
             Ldif({"JOS\xC9\x92s Pager", "jose",
                   "QVNXRD:44/TAP:5551212:1200::0:80/1/300//80/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/", "",
                   ""}) +
             "dn:: " + qvnx::base::Base64Encode("CN=" + lodz + " Team," + kUsers) +
             "\nobjectClass: group\ncn:: " + qvnx::base::Base64Encode(lodz + " Team") +
             "\nmember: CN=Pager One," + kUsers + "\n\n");
  ProgramResult r = Run({"-E", "-APAGE", "-Fdevices.csv"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("attempting to export the device object CN=?\xF3" "d? Pager," + kUsers +
                          ".  Its names hold characters that the device list cannot hold"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("attempting to export the device object CN=JOS\xC9\x92s Pager," + kUsers +
                          ".  Its names would be read back as other characters"),
            std::string::npos)
      << r.output;
  const std::vector<std::string> lines = TextLines(ReadFile("devices.csv"));
  EXPECT_EQ(lines.size(), 3u);  // the header, Pager One and Pager Two
  for (const std::string& l : lines) {
    EXPECT_EQ(l.find("Pager\",\"lodz\""), std::string::npos) << l;
    EXPECT_EQ(l.find("\"jose\""), std::string::npos) << l;
  }

  // Once a line shows that the list is Windows-1252, the held device follows it, and an import of that
  // list changes nothing.
  AddEntries(Ldif({"Zo\xEB Pager", "zoe",
                   "QVNXRD:45/TAP:5551212:1200::0:80/1/300//80/8/2/*/Alphanumeric/<None>/0/0/ffffff/ffffff/0/0/", "",
                   ""}));
  r = Run({"-E", "-APAGE", "-Fdevices.csv"});
  EXPECT_EQ(r.exit_code, 1) << r.output;  // the Lodz device still
  EXPECT_EQ(r.output.find("read back as other characters"), std::string::npos) << r.output;
  const std::string list = ReadFile("devices.csv");
  EXPECT_EQ(TextLines(list).size(), 5u);
  EXPECT_LT(list.find("\"Zo\xEB Pager\""), list.find("\"JOS\xC9\x92s Pager\""));
  const std::string before = Dump();
  r = Run({"-I", "-APAGE", "-Fdevices.csv", "-SMYSERVER"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(Dump(), before);

  // The client data files are Windows-1252 too: the device and the group are reported and left out
  // instead of being written with "?" in their names.
  r = Run({"-X", "-APAGE", "-SMYSERVER"});
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("attempting to export the device object CN=?\xF3" "d? Pager," + kUsers +
                          ".  Its names hold characters that Devices.dat cannot hold; the device was left out"),
            std::string::npos)
      << r.output;
  // (the server gives memberOf in its own case)
  EXPECT_NE(qvnx::base::ToLower(r.output).find("attempting to export the group cn=?\xF3" "d? team," +
                                               qvnx::base::ToLower(kUsers) +
                                               ".  its name holds characters that devices.dat cannot hold; the "
                                               "group was left out"),
            std::string::npos)
      << r.output;
  const std::string devices = ReadFile("Devices.dat");
  EXPECT_EQ(devices.find('?'), std::string::npos) << devices;
  EXPECT_NE(devices.find("DISPLAYNAME=Zo\xEB Pager\r\n"), std::string::npos) << devices;
  EXPECT_NE(devices.find("DISPLAYNAME=JOS\xC9\x92s Pager\r\n"), std::string::npos) << devices;
  EXPECT_NE(devices.find("DISPLAYNAME=Pager One\r\n"), std::string::npos) << devices;
  EXPECT_EQ(devices.find("BEGINGROUP"), std::string::npos) << devices;
}

}  // namespace

