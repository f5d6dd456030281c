// The reminder manager inside the running Exchange service (real slapd, a scripted HTTPS mailbox
// server, the gateway link's MAPI side left out): the main worker's settings start the first scan, a
// due reminder of the user's calendar becomes a message, the administration rescan reaches the
// manager, and the teardown destroys it before the service's objects.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QVNXGateway/com/class_factories.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/gateway/tests/gateway_run.h"
#include "QVNXGateway/reminders/reminder_link.h"
#include "QVNXGateway/reminders/reminder_manager.h"
#include "QVNXGateway/reminders/reminder_time.h"
#include "QVNXGateway/reminders/tests/reminder_fixture.h"
#include "common/config/connector_config.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/net/tls_settings.h"
#include "platform/registry/registry.h"
#include "tests/support/http_test_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/test_certificates.h"

namespace {

using qvnx::directory::Value;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;

const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
const std::string kSuffix = ",DC=quorvane,DC=test";

class ReminderLinkTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    SetProgramPath("QuorvaneEX");
    SetValue(ServiceKeyPath("QuorvaneEX", "Parameters"), "HomeDSA", "SRV1");
    SetValue(ServiceKeyPath("QuorvaneEX", "Parameters"), "SiteDN", "/o=First Organization/ou=First Administrative Group");
    SetValue(ServiceKeyPath("QuorvaneEX", "Parameters"), "ADPath", kConnectorRdns);
    SetValue(std::string(qvnx::net::kNetworkKey), std::string(qvnx::net::kExtraCaFileValue),
             qvnx::testing::GetTestCertificates().ca_file);
    RegKey params;
    ASSERT_EQ(params.Create(Hive::kLocalMachine, ServiceKeyPath("QuorvaneEX", "Parameters")), ERROR_SUCCESS);
    ASSERT_EQ(params.SetDword("Debug", kTraceReminders), ERROR_SUCCESS);
    RegKey reminders;
    ASSERT_EQ(reminders.Create(Hive::kLocalMachine, kRemindersKey), ERROR_SUCCESS);
    ASSERT_EQ(reminders.SetDword("Port", server_.port()), ERROR_SUCCESS);

    // Reminders on, devices of the address type PAGE; Alice's mailbox is on this machine.
    config::ConnectorConfig c = config::DefaultConnectorConfig(qvnx::base::ProgramDirectory().string());
    c.RemindersEnabled = true;
    c.RemindersAccount = "QUORVANE\\svc-reminders";
    c.RemindersPassword = "Rem1nder-Secret";
    std::string text;
    ASSERT_EQ(config::BuildConnectorConfig(c, text), S_OK);
    Replace(kConnectorRdns + kSuffix, "delivEITs", Value::Octets(text));
    Replace(kConnectorRdns + kSuffix, "routingList", Value::String("PAGE:*;1"));
    Replace("CN=Alice Admin,CN=Users" + kSuffix, "msExchHomeServerName",
            Value::String("/o=First Organization/ou=First Administrative Group/cn=Configuration/cn=Servers/cn=localhost"));
  }

  void TearDown() override {
    run_.reset();
    SetDebugMask(0);
    SlapdFixture::TearDown();
  }

  static void SetValue(const std::string& key, const std::string& name, const std::string& value) {
    RegKey k;
    ASSERT_EQ(k.Create(Hive::kLocalMachine, key), ERROR_SUCCESS);
    ASSERT_EQ(k.SetString(name, value), ERROR_SUCCESS);
  }

  static void Replace(const std::string& dn, const std::string& attribute, const Value& value) {
    std::unique_ptr<qvnx::directory::DirectoryObject> object;
    ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + dn, object), S_OK);
    ASSERT_EQ(object->PutEx(qvnx::directory::PropertyOp::kUpdate, attribute, {value}), S_OK);
    ASSERT_EQ(object->SetInfo(), S_OK);
  }

  // Waits (real time, up to 30 s) until `done` holds.
  static bool WaitUntil(const std::function<bool()>& done) { return qvnx::testing::WaitUntil(30000, done); }

  size_t TraceCount(const std::string& prefix) {
    size_t n = 0;
    for (const auto& r : run_->Events(1001)) {
      if (!r.strings.empty() && r.strings[0].rfind(prefix, 0) == 0) ++n;
    }
    return n;
  }

  qvnx::testing::HttpTestServer server_{
      qvnx::testing::ServerTls{qvnx::testing::GetTestCertificates().server.cert_file,
                               qvnx::testing::GetTestCertificates().server.key_file, false}};
  std::unique_ptr<GatewayRun> run_;
};

TEST_F(ReminderLinkTest, TheServiceRunsTheReminderManagerFromStartToStop) {
  run_ = std::make_unique<GatewayRun>();
  ExchangeLink link;
  link.logon = [] { return S_OK; };
  AddReminderWork(link);
  SetExchangeLink(WithNoOpMembers(link));

  run_->Start("QuorvaneEX");
  ASSERT_TRUE(run_->WaitForEvent(1034));
  EXPECT_TRUE(HasReminderManager());
  // The first scan found the seed's device and Alice's mailbox, whose calendar is then read (the server
  // has no answer yet) every 10 minutes of service time, which runs 1000 times faster: 0.6 s.
  ASSERT_TRUE(WaitUntil([this] { return !server_.Requests().empty(); }));
  const qvnx::testing::HttpRequestSeen first = server_.Requests()[0];
  EXPECT_EQ(first.method, "SEARCH");
  EXPECT_EQ(first.target, "/Exchange/alice/Calendar");

  // A meeting in three hours whose reminder falls due in two (7.2 s), read at the next look.
  const time_t now = qvnx::sync::Now();
  server_.Queue(qvnx::testing::HttpReply{
      207, "Multi-Status", {"Content-Type: text/xml"},
      reminder_test::CalendarAnswer({{"m.EML", "Design review", std::nullopt, "Room 4", FormatUtcTime(now + 10800),
                                      FormatUtcTime(now + 12600), "3600"}})});
  ASSERT_TRUE(WaitUntil([this] { return TraceCount("Sending outlook reminder to Pager One (A/TAP:5551212") == 1; }))
      << "the due reminder went out to the device";

  // The administration rescan reaches the manager through the local server's class.
  const size_t scans = TraceCount("Scanning AD Completed");
  EXPECT_EQ(scans, 1u);
  {
    CFactoryAdmin* factory = new CFactoryAdmin();
    void* object = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID_IQVNXAdmin, &object), S_OK);
    factory->Release();
    auto* admin = static_cast<ComInterface<IQVNXAdmin>*>(object);
    EXPECT_EQ(admin->RemindersRefreshPersonList(), S_OK);
    admin->Release();
  }
  EXPECT_TRUE(WaitUntil([this, scans] { return TraceCount("Scanning AD Completed") == scans + 1; }));

  run_->Stop();
  EXPECT_FALSE(HasReminderManager());
  EXPECT_EQ(TraceCount("Reminder Messaging Stopped"), 1u);
  EXPECT_EQ(run_->ServiceEvents(), (std::vector<uint16_t>{1033, 1034, 1035, 1036}));
  EXPECT_EQ(run_->ExitCode(), 0u);
}

TEST_F(ReminderLinkTest, AFailedLogonLeavesNoManager) {
  run_ = std::make_unique<GatewayRun>();
  ExchangeLink link;
  link.logon = [] { return S_OK; };
  link.build_global_domain_id = [](const std::string&) { return E_FAIL; };  // after the manager was made
  AddReminderWork(link);
  SetExchangeLink(WithNoOpMembers(link));
  run_->Start("QuorvaneEX");
  run_->Join();
  EXPECT_NE(run_->ExitCode(), 0u);
  EXPECT_FALSE(HasReminderManager());
  EXPECT_EQ(TraceCount("Reminder Messaging Stopped"), 1u);
}

}  // namespace
