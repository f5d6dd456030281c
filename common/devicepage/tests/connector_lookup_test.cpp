// The device page's connector lookup against an in-memory directory: which connector object is taken,
// what its configuration gives, and which reports the page gets on the way.

#include "common/devicepage/connector_lookup.h"

#include <gtest/gtest.h>

#include "platform/directory/memory_directory.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::directory::MemoryDirectory;
using qvnx::directory::ScopedProvider;

// The lookup's reports name this path, while the test connectors lie one level deeper, under kOrg.
const std::string kBase = "LDAP://CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test";
const std::string kOrg = "CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test";

// One call of the report callback; a null advice is stored as "" so that it can be compared.
struct Report {
  uint32_t code;
  std::string message;
  std::string advice;
};

// SetUp builds a directory with the containers down to the organization but no connector. A test
// adds connectors with Gateway, then runs the lookup through Server, which leaves what was
// reported in reports_.
class ConnectorLookup : public ::testing::Test {
 protected:
  void SetUp() override {
    // A new directory object each time, so a test that calls SetUp again starts without the
    // connectors it added before.
    dir_ = std::make_shared<MemoryDirectory>();
    dir_->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
    Load("DC=quorvane,DC=test", "domain", "dc: quorvane\n");
    Load("CN=Configuration,DC=quorvane,DC=test", "container", "cn: Configuration\n");
    Load("CN=Services,CN=Configuration,DC=quorvane,DC=test", "container", "cn: Services\n");
    Load("CN=Microsoft Exchange,CN=Services,CN=Configuration,DC=quorvane,DC=test", "container",
         "cn: Microsoft Exchange\n");
    Load(kOrg, "container", "cn: First Organization\n");
  }

  void Load(const std::string& dn, const std::string& cls, const std::string& rest) {
    std::string error;
    // A failed ASSERT leaves only Load, not its caller, so a test would run on after the failure;
    // the DN in the message tells which object was refused.
    ASSERT_TRUE(dir_->LoadLdif("dn: " + dn + "\nobjectClass: " + cls + "\n" + rest, &error)) << dn << ": " << error;
  }
  // A mailGateway object with the given cn and extra LDIF lines.
  void Gateway(const std::string& cn, const std::string& lines) {
    Load("CN=" + cn + "," + kOrg, "mailGateway", "cn: " + cn + "\n" + lines);
  }
  static std::string Octets(const std::string& text) { return Line("delivEITs", text); }
  // Writes the value in base64, which LDIF marks with the double colon. The configuration texts
  // hold CR and LF, which would otherwise end the LDIF line.
  static std::string Line(const std::string& attribute, const std::string& text) {
    static const char* b64 = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < text.size(); i += 3) {
      // Three bytes make 24 bits, written as four characters of six bits: "SRV" is 0x535256 and
      // becomes "U1JW". The cast keeps bytes above 0x7F from being sign-extended into the other
      // bits.
      uint32_t n = static_cast<uint8_t>(text[i]) << 16;
      if (i + 1 < text.size()) n |= static_cast<uint8_t>(text[i + 1]) << 8;
      if (i + 2 < text.size()) n |= static_cast<uint8_t>(text[i + 2]);
      out += b64[(n >> 18) & 63];
      out += b64[(n >> 12) & 63];
      // A last group of one byte ends in two equals signs, one of two bytes in a single one.
      out += i + 1 < text.size() ? b64[(n >> 6) & 63] : '=';
      out += i + 2 < text.size() ? b64[n & 63] : '=';
    }
    return attribute + ":: " + out + "\n";
  }

  // The lookup changes its argument in place, so the start value "kept" in the result shows that
  // it found no server name to store.
  std::string Server(const std::string& before = "kept") {
    ScopedProvider use(dir_);
    std::string server = before;
    // Reports of an earlier call are dropped, so reports_ belongs to the latest lookup.
    reports_.clear();
    devicepage::FindConnectorServer(server, [&](uint32_t code, const std::string& m, const char* a) {
      reports_.push_back({code, m, a ? a : ""});
    });
    return server;
  }

  std::shared_ptr<MemoryDirectory> dir_;
  std::vector<Report> reports_;
};

TEST_F(ConnectorLookup, ServerNameFromTheConfigurationText) {
  // The server is the second line of the text and counts only when CRLF ends it. An empty second
  // line is still a result and replaces "kept" with "".
  struct Row {
    const char* label;
    std::string config;
    std::string want;
  } rows[] = {
      {"server line", "10.0\r\nSRV1\r\n\r\n5\r\n", "SRV1"},
      {"no CRLF after the server", "10.0\r\nSRV1", "kept"},
      {"empty server line", "10.0\r\n\r\nmore\r\n", ""},
  };
  for (const Row& r : rows) {
    // The rows reuse one connector name, so each needs a fresh directory.
    SetUp();
    Gateway("QuorvaneEXSRV1", Octets(r.config));
    EXPECT_EQ(Server(), r.want) << r.label;
    EXPECT_TRUE(reports_.empty()) << r.label << ": " << (reports_.empty() ? "" : reports_[0].message);
  }
  EXPECT_EQ(devicepage::ServiceFilePath("SRV1"), "\\\\SRV1\\QuorvaneEX\\SERVICES.DAT");
}

TEST_F(ConnectorLookup, OnlyExactPrefixedNamesAndTheFirstTextSourceCount) {
  // Neither object may count: the first has nothing after the prefix, the second begins with a
  // small q.
  Gateway("QuorvaneEX", Octets("10.0\r\nWRONG1\r\n"));
  Gateway("quorvaneEXSRV3", Octets("10.0\r\nWRONG2\r\n"));
  EXPECT_EQ(Server(), "kept");
  ASSERT_EQ(reports_.size(), 1u);
  // The search itself worked and merely found no connector, so there is no directory error code to
  // pass on.
  EXPECT_EQ(reports_[0].code, 0u);
  EXPECT_EQ(reports_[0].message, "Unable to locate an entry in the Active Directory for a Quorvane/ex Connector at " +
                                     kBase + ".");
  EXPECT_EQ(reports_[0].advice,
            "Please be sure you have sufficient rights to the AD and the Microsoft Exchange subtree.  As a result of "
            "this error, the service provider list will not be available.");

  SetUp();
  // extensionName comes first in the LDIF, so the result does not depend on the order in which the
  // attributes were loaded.
  Gateway("QuorvaneEXSRV4", Line("extensionName", "10.0\r\nFROMNAME\r\n") + Octets("10.0\r\nFROMEITS\r\n"));
  EXPECT_EQ(Server(), "FROMEITS") << "delivEITs wins over extensionName";
  SetUp();
  // With no delivEITs on the object, extensionName supplies the text.
  Gateway("QuorvaneEXSRV5", Line("extensionName", "6.0\r\nFROMNAME\r\n"));
  EXPECT_EQ(Server(), "FROMNAME");
}

TEST_F(ConnectorLookup, AConnectorWithoutTextIsReportedAndTheSearchGoesOn) {
  // This connector's name matches but it has neither text attribute.
  Gateway("QuorvaneEXSRV6", "");
  Gateway("QuorvaneEXSRV7", Octets("10.0\r\nSRV7\r\n"));
  const std::string server = Server();
  // The directory's order decides whether the empty one is met first; either way SRV7 is taken.
  EXPECT_EQ(server, "SRV7");
  // The loop accepts no report as well as one, because SRV7 may be met first and end the search.
  for (const Report& r : reports_) {
    EXPECT_EQ(r.message, "Unable to obtain gateway configuration data from the Active Directory at " + kBase +
                             " for the object QuorvaneEXSRV6.");
    EXPECT_NE(r.code, 0u) << "the code of reading delivEITs";
  }
}

TEST_F(ConnectorLookup, MissingServicesContainerAndMissingNamingContext) {
  // The naming contexts are set but no object is loaded, so the path can be built and opening it
  // fails. SetUp cannot be used here, as it would load the containers.
  auto bare = std::make_shared<MemoryDirectory>();
  bare->SetNamingContexts("DC=quorvane,DC=test", "CN=Configuration,DC=quorvane,DC=test");
  dir_ = bare;
  EXPECT_EQ(Server(), "kept");
  ASSERT_EQ(reports_.size(), 1u);
  EXPECT_EQ(reports_[0].message,
            "Unable to open a search on the Active Directory for gateway configuration data at " + kBase + ".");
  // Unlike a search that finds nothing, a failed open passes on its error code.
  EXPECT_NE(reports_[0].code, 0u);

  auto no_root = std::make_shared<MemoryDirectory>();
  // With empty naming contexts there is no configuration path to search.
  no_root->SetNamingContexts("", "");
  dir_ = no_root;
  EXPECT_EQ(Server(), "kept");
  EXPECT_TRUE(reports_.empty()) << "an unreadable naming context is not reported";
}

TEST(ConnectorProviders, NoServerReadsNothingAndAMissingFileIsReported) {
  qvnx::testing::TempRoot root;
  std::vector<Report> reports;
  std::vector<std::string> trace;
  auto report = [&](uint32_t code, const std::string& m, const char* a) { reports.push_back({code, m, a ? a : ""}); };
  auto traced = [&](const std::string& line) { trace.push_back(line); };
  CServiceList services;
  // An empty server name counts as success: the result is 0, and neither a trace line nor a report
  // is made.
  EXPECT_EQ(devicepage::LoadServiceProviders("", services, report, traced), 0u);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(trace.empty());

  const uint32_t code = devicepage::LoadServiceProviders("SRV1", services, report, traced);
  EXPECT_NE(code, 0u);
  // The path is traced even though the file cannot be read, and the returned code is the one given
  // to the report.
  ASSERT_EQ(trace.size(), 1u);
  EXPECT_EQ(trace[0], "Loading Services from \\\\SRV1\\QuorvaneEX\\SERVICES.DAT");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, code);
  EXPECT_EQ(reports[0].message, "Unable to access the service provider data file at \\\\SRV1\\QuorvaneEX\\SERVICES.DAT.");
  EXPECT_EQ(reports[0].advice, "As a result of this error, the service provider list will not be available.");
  EXPECT_EQ(services.GetCount(), 0u);
}

}  // namespace
