// A provider edit reaching the running connector: the Exchange connector program pages a device contact
// through its provider's SNPP server on loopback; the administrator moves the provider to another SNPP
// server; after the connector's restart the next page goes to the new server.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "QVNXAdmin/providers/provider_propagation.h"
#include "common/config/connector_config.h"
#include "platform/base/files.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "tests/integration/program_runner.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/snpp_test_server.h"

namespace {

namespace fs = std::filesystem;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::BackgroundProgram;
using qvnx::testing::ProgramResult;
using qvnx::testing::RunProgram;
using qvnx::testing::SnppTestServer;
using qvnx::testing::StartDelay;
using qvnx::testing::WaitUntil;
using Lines = std::vector<std::string>;

const std::string kGateway = QVNX_PROGRAM_QVNXGATEWAY;
const std::string kMta = QVNX_PROGRAM_QVNX_MTA;
const std::string kParameters = "SYSTEM\\CurrentControlSet\\Services\\QuorvaneEX\\Parameters";
const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
const std::string kRecipients = "/o=First Organization/ou=First Administrative Group/cn=Recipients/cn=";

std::string Entry(const SnppTestServer& server) {
  return "SNPP:127.0.0.1:" + std::to_string(server.port()) + ":0:0:::230";
}

class NoProgress : public providers::PropagationProgress {
 public:
  void Open() override {}
  void ShowDevice(const std::string&) override {}
  void Close() override {}
};

class ProviderDelivery : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(RunProgram(kGateway, {"RegEXService"}).exit_code, 0);
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"HomeDSA", "SRV1"},
             {"SiteDN", "/o=First Organization/ou=First Administrative Group"},
             {"ObjectGUID", "61DF5950-E40A-11ce-A2C9-00AA0040E865"},
             {"CommonName", "QuorvaneEXSRV1"},
             {"ADPath", kConnectorRdns}}) {
      RegKey params;
      ASSERT_EQ(params.Create(Hive::kLocalMachine, kParameters), 0u);
      ASSERT_EQ(params.SetString(name, value), 0u);
    }
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-in"}).exit_code, 0);
    ASSERT_EQ(RunProgram(kMta, {"list", "mts-out"}).exit_code, 0);

    config::ConnectorConfig c = config::DefaultConnectorConfig("");
    c.ServerName = "SRV1";
    c.RetryCounter = "0";
    std::string text;
    ASSERT_EQ(config::BuildConnectorConfig(c, text), S_OK);
    std::unique_ptr<qvnx::directory::DirectoryObject> connector;
    ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + kConnectorRdns + ",DC=quorvane,DC=test", connector), S_OK);
    ASSERT_EQ(connector->PutEx(qvnx::directory::PropertyOp::kUpdate, "delivEITs",
                               {qvnx::directory::Value::Octets(text)}),
              S_OK);
    ASSERT_EQ(connector->SetInfo(), S_OK);

    const std::string address = "A/" + Entry(oldServer_) + "/5551234///230/0/0/ffffff/ffffff";
    std::string error;
    ASSERT_TRUE(slapd().AddLdif(
        "dn: CN=Pager Nine,CN=Users,DC=quorvane,DC=test\nobjectClass: contact\ncn: Pager Nine\n"
        "displayName: Pager Nine\nmailNickname: pager9\nextensionName: QVNX\ntargetAddress: PAGE:" + address +
            "\nproxyAddresses: PAGE:" + address + "\nlegacyExchangeDN: " + kRecipients + "pager9\n"
            "extensionData: QVNXRD:5551234/" + Entry(oldServer_) +
            "/1/300//230/8/2/*/Alphanumeric/Acme/0/0/ffffff/ffffff/0/0/\n",
        &error))
        << error;
  }

  static std::string Events() {
    std::string text;
    qvnx::base::ReadWholeFile(fs::path(std::getenv("QVNX_ROOT")) / "eventlog" / "Application.log", text);
    return text;
  }
  static size_t Started() {
    std::istringstream lines(Events());
    size_t n = 0;
    for (std::string line; std::getline(lines, line);) n += line.find("\t1034\t") != std::string::npos;
    return n;
  }

  static void Page(const std::string& subject) {
    const fs::path file = fs::path(std::getenv("QVNX_ROOT")) / "envelope.txt";
    ASSERT_TRUE(qvnx::base::WriteFileAtomic(
        file, "[envelope]\nsender = Alice Admin <EX:" + kRecipients + "alice>\nreport = no\n"
              "[recipient]\nname = Pager Nine\naddress = EX:" + kRecipients + "pager9\nPR_RESPONSIBILITY = yes\n"
              "[content]\nsubject = " + subject + "\nbody = " + subject + "\n"
              "sender = Alice Admin <EX:" + kRecipients + "alice>\n"));
    ProgramResult r = RunProgram(kMta, {"drop", file.string()});
    ASSERT_EQ(r.exit_code, 0) << r.output;
  }

  // Runs the connector until `server` has `sessions` connections (after `send` ran), then stops it.
  void RunConnector(const std::function<void()>& send, SnppTestServer& server, size_t sessions) {
    const size_t startsBefore = Started();
    BackgroundProgram gateway(kGateway, {"NOTSERV", "QuorvaneEX"});
    ASSERT_TRUE(gateway.started());
    ASSERT_TRUE(WaitUntil(30000, [&] { return Started() > startsBefore; })) << Events();
    send();
    EXPECT_TRUE(server.WaitForSessions(sessions)) << Events();
    gateway.Signal(SIGINT);
    ProgramResult stopped;
    ASSERT_TRUE(gateway.Wait(90000, stopped));
    EXPECT_EQ(stopped.exit_code, 0) << stopped.output;
  }

  SnppTestServer oldServer_;
  SnppTestServer newServer_;
};

TEST_F(ProviderDelivery, AfterTheProviderMovedTheRestartedConnectorPagesTheNewServer) {
  StartDelay delay("0");
  RunConnector([] { Page("Before the move"); }, oldServer_, 1);
  ASSERT_EQ(oldServer_.Sessions().size(), 1u);
  EXPECT_EQ(oldServer_.Sessions()[0][0], "PAGE 5551234");

  ServiceProviderEntry acme;
  acme.Id = 1;
  acme.Name = "Acme";
  acme.ServiceType = "1";
  acme.DefaultMaxLength = 230;
  acme.AccessList = Entry(newServer_);
  NoProgress progress;
  int reports = 0;
  EXPECT_EQ(providers::PropagateProvider(acme, providers::ProviderChange::kEdited, "PAGE", progress,
                                         [&](uint32_t, const std::string&, const char*) { ++reports; }),
            1);
  EXPECT_EQ(reports, 0);

  RunConnector([] { Page("After the move"); }, newServer_, 1);
  ASSERT_EQ(newServer_.Sessions().size(), 1u);
  const Lines session = newServer_.Sessions()[0];
  EXPECT_EQ(session[0], "PAGE 5551234");
  EXPECT_TRUE(std::any_of(session.begin(), session.end(),
                          [](const std::string& l) { return l.starts_with("MESS") && l.find("After the move") != std::string::npos; }))
      << ::testing::PrintToString(session);
  EXPECT_EQ(oldServer_.Sessions().size(), 1u);
}

}  // namespace
