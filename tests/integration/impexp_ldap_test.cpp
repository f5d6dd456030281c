// qvnximpexp against a private slapd: the CSV export checked against ldapsearch, the import of an
// edited export (creation, change, deletion, a failing line and a refused non-device), and the client
// data files of -X compared byte for byte with the blocks worked out for the seed.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/services/service_list.h"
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
                          "\"TAP:5551212\",1,,No,80,0,0,ffffff,ffffff";
  const std::string edited =
      kHeader + "\r\n" +
      // Pager One: new PIN, an emptied access list that takes the provider's, and the length from
      // Services.dat.
      "\"CN=Users,DC=quorvane,DC=test\",\"/o=First Organization/ou=First Administrative Group\",\"Pager One\","
      "\"renamed\",Alphanumeric,No,\"Acme Paging\",\"\",1111111,,No,80,1,7,ffffff,ffffff,Y,\"\"\r\n" +
      "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Pager Two\",\"pager2\",Numeric,No,\"DELETE\",\"\",,,No,,0,0,,\r\n" +
      bad + "\r\n" +
      "\"CN=Users,DC=quorvane,DC=test\",\"/o=Org\",\"Pager, New #1\",\"new1\",N,No,\"Beep Co\",\"\",4242,,No,,0,"
      "0,ff00,0\r\n" +
      // A user is not a device contact: it is neither deleted nor changed.
      "\"CN=Users,DC=quorvane,DC=test\",\"\",\"Bob Builder\",\"bob\",N,No,\"delete\",\"\",,,No,,0,0,,\r\n";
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

}  // namespace
