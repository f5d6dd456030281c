// Exchange mode against a real slapd, with a scripted gateway link in place of the MAPI side: the X.400
// address from the default recipient policy, the configuration from the connector object (heartbeat
// included), the link's calls in their order, and the start-ups that fail.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "QVNXGateway/config/configuration.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/gateway/tests/gateway_run.h"
#include "QVNXGateway/gateway/x400_address.h"
#include "common/config/connector_config.h"
#include "common/statistics/message_statistics.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/directory/directory.h"
#include "platform/registry/registry.h"
#include "tests/support/slapd_fixture.h"

namespace {

using qvnx::directory::Value;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using namespace qvnx::service;

// Ends before the domain part because this is the form written to the ADPath value;
// SetConnectorConfiguration appends ",DC=quorvane,DC=test" where it needs the full name.
const std::string kConnectorRdns =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";
// The organisation in this name is the one after "/o=" in the SiteDN value that SetUp writes,
// which ties the service's lookup to this policy.
const std::string kPolicyDn =
    "CN=Default Policy,CN=Recipient Policies,CN=First Organization,CN=Microsoft Exchange,CN=Services,"
    "CN=Configuration,DC=quorvane,DC=test";
// The address the policy holds before a test changes it. It is the expected result of an untouched
// policy and the value put back between failure cases.
const std::string kSeedX400 = "X400:c=US;a= ;p=First Organizati;o=Exchange;";

class ExchangeLogonTest : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    SetProgramPath("QuorvaneEX");
    SetParameter("HomeDSA", "SRV1");
    SetParameter("SiteDN", "/o=First Organization/ou=First Administrative Group");
    SetParameter("ADPath", kConnectorRdns);
  }

  // Returns void because the ASSERT macros need it. A failed assertion leaves only this helper:
  // the test is marked as failed, but its caller goes on.
  static void SetParameter(const std::string& name, const std::string& value) {
    RegKey params;
    ASSERT_EQ(params.Create(Hive::kLocalMachine, ServiceKeyPath("QuorvaneEX", "Parameters")), ERROR_SUCCESS);
    ASSERT_EQ(params.SetString(name, value), ERROR_SUCCESS);
  }

  static void Replace(const std::string& dn, const std::string& attribute, const std::vector<Value>& values) {
    std::unique_ptr<qvnx::directory::DirectoryObject> object;
    ASSERT_EQ(qvnx::directory::OpenObject("LDAP://" + dn, object), S_OK);
    // A non-empty list replaces the attribute's present values and an empty one clears the
    // attribute. Nothing is sent to the directory until SetInfo below.
    ASSERT_EQ(object->PutEx(values.empty() ? qvnx::directory::PropertyOp::kClear : qvnx::directory::PropertyOp::kUpdate,
                            attribute, values),
              S_OK);
    ASSERT_EQ(object->SetInfo(), S_OK);
  }

  // The connector object's configuration: the defaults with a one-minute heartbeat; address type SMS.
  static void SetConnectorConfiguration() {
    // Starting from the defaults keeps the text complete with just two settings changed. "share1"
    // is the name the tests look for later, in the statistics and in the start_reminders call; the
    // one-minute heartbeat takes 60 ms on the scaled clock.
    config::ConnectorConfig c = config::DefaultConnectorConfig(qvnx::base::ProgramDirectory().string());
    c.ServerName = "share1";
    c.HeartbeatInterval = 1;
    std::string text;
    ASSERT_EQ(config::BuildConnectorConfig(c, text), S_OK);
    const std::string dn = kConnectorRdns + ",DC=quorvane,DC=test";
    Replace(dn, "delivEITs", {Value::Octets(text)});
    Replace(dn, "routingList", {Value::String("SMS:*;1")});
  }

  // A gateway link whose members note their calls; `fail` names a member that fails.
  ExchangeLink RecordingLink(const std::string& fail = "") {
    // The members capture the fixture by pointer, so the link must not outlive it. A GatewayRun
    // local to the test ensures this, as its destructor installs an empty link.
    ExchangeLink link;
    // The call is noted before the result is chosen, so a failing member still shows in the list.
    // `fail` must match a name passed to this lambda exactly; the members that only call Note
    // cannot be made to fail.
    auto result = [this, fail](const std::string& what) {
      Note(what);
      return what == fail ? E_FAIL : S_OK;
    };
    link.logon = [result] { return result("logon"); };
    link.create_reminder_manager = [result] { return result("create_reminder_manager"); };
    // Leaves two entries, first the address and then the member's own name, so a comparison of the
    // list checks the argument as well as the order.
    link.build_global_domain_id = [this, result](const std::string& x400) {
      Note("x400 " + x400);
      return result("build_global_domain_id");
    };
    link.free_global_domain_id = [this] { Note("free_global_domain_id"); };
    link.wire = [this](MessageList&, CallThread&) { Note("wire"); };
    link.start_reminders = [this](const GatewayConfiguration& c) { Note("start_reminders " + c.ServerName); };
    link.start_intake = [this, result](const std::string& type) {
      Note("address type " + type);
      return result("start_intake");
    };
    link.destroy_reminder_manager = [this] { Note("destroy_reminder_manager"); };
    link.wait_for_new_mail_threads = [this] {
      Note("wait_for_new_mail_threads");
      return S_OK;
    };
    link.start_reminder_scan = [this] { Note("start_reminder_scan"); };
    link.logoff = [this] { Note("logoff"); };
    return link;
  }

  // The link's members run on the service's threads while the test reads the list from its own, so
  // both sides take the lock and Calls hands out a copy.
  void Note(const std::string& what) {
    std::lock_guard<std::mutex> g(mu_);
    calls_.push_back(what);
  }
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> g(mu_);
    return calls_;
  }

  std::mutex mu_;
  std::vector<std::string> calls_;
};

TEST_F(ExchangeLogonTest, X400AddressOfTheDefaultPolicy) {
  {
    // The address function is called directly here, with no ServiceMain to receive the service
    // name, so the name is set by hand.
    std::lock_guard<std::mutex> g(Process().mu);
    Process().service_name = "QuorvaneEX";
  }
  struct Case {
    const char* label;
    std::function<void()> arrange;
    HRESULT want;
    std::string want_address;
  } cases[] = {
      {"seed policy", [] {}, S_OK, kSeedX400},
      {"first X400 value wins, prefix with case",
       [] {
         // The lower-case "x400:" value is passed over, "X400:c=DE;o=One;" is the first match, and
         // the later "X400:c=FR;" must not replace it.
         Replace(kPolicyDn, "gatewayProxy",
                 {Value::String("x400:c=XX;"), Value::String("X400:c=DE;o=One;"), Value::String("X400:c=FR;")});
       },
       S_OK, "X400:c=DE;o=One;"},
      {"no X400 value", [] { Replace(kPolicyDn, "gatewayProxy", {Value::String("SMTP:@quorvane.test")}); }, E_FAIL,
       ""},
      {"organisation without a policy", [] { SetParameter("SiteDN", "/o=Other Org/ou=Site"); },
       MakeHResult(0x80072030), ""},
      {"SiteDN without /ou=", [] { SetParameter("SiteDN", "/o=First Organization"); }, E_FAIL, ""},
  };
  // The cases run in table order and nothing is put back between them, so the one that expects the
  // seeded policy has to stay first. `got` is new for each case, and a failure must leave it
  // empty.
  for (const Case& c : cases) {
    c.arrange();
    std::string got;
    EXPECT_EQ(GetGatewayX400Address(got), c.want) << c.label;
    EXPECT_EQ(got, c.want_address) << c.label;
  }
  // No GatewayRun exists in this test to reset the process-wide state at its end, so the test does
  // it itself.
  ResetServiceShellForTest();
}

TEST_F(ExchangeLogonTest, ExchangeServiceRunsWithTheLinkAndItsHeartbeat) {
  SetConnectorConfiguration();
  GatewayRun run;
  ExchangeLink link = RecordingLink();
  // The teardown's first step still finds the settings: they are freed after the objects that read them.
  link.destroy_reminder_manager = [this] { Note("destroy_reminder_manager " + Configuration().ServerName); };
  // Must come after the GatewayRun is constructed, since its constructor installs an empty link,
  // and before Start, whose thread begins to use the link.
  SetExchangeLink(link);
  run.Start("QuorvaneEX");
  ASSERT_TRUE(run.WaitForEvent(1034));
  EXPECT_TRUE(IsExchangeMode());
  EXPECT_EQ(run.Events(1033)[0].source, "QuorvaneEX");
  EXPECT_EQ(run.Events(1033)[0].strings, (std::vector<std::string>{"Quorvane/ex", "10.0"}));
  EXPECT_EQ(GetMessageStatistics()->GetServer(), "share1");
  // Waited for before the stop, because the dispatcher that writes the heartbeat ends with the
  // service.
  ASSERT_TRUE(run.WaitForEvent(1037)) << "the dispatcher writes the configured heartbeat";
  run.Stop();

  // ServiceEvents also picks up every event of type error, so this equality shows that none was
  // written. The heartbeat's 1037 lies outside 1033-1036 and is left out.
  EXPECT_EQ(run.ServiceEvents(), (std::vector<uint16_t>{1033, 1034, 1035, 1036}));
  EXPECT_EQ(run.ExitCode(), 0u);
  // The whole list is compared, so an extra call fails the test too: start_reminder_scan is
  // recorded by the link but must not occur in this run.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"logon", "create_reminder_manager", "x400 " + kSeedX400,
                                               "build_global_domain_id", "wire", "start_reminders share1",
                                               "address type SMS", "start_intake", "destroy_reminder_manager share1",
                                               "wait_for_new_mail_threads", "free_global_domain_id",
                                               "logoff"}));
}

TEST_F(ExchangeLogonTest, FailuresOfTheExchangeSteps) {
  // The expected events show how far each start came. A failed link logon ends before the starting
  // event 1033 and without a logoff call; later failures have 1033 and end with logoff. A failed
  // start_intake takes the ordinary stop path instead: 1035 and 1036 follow, with exit code 1359
  // and no error event.
  struct Case {
    const char* label;
    std::function<void()> arrange;
    std::string fail;
    uint32_t want_exit;
    std::vector<uint16_t> want_events;
    const char* want_reason;  // in the error event; "" when there is none
    std::string want_last_call;
  } cases[] = {
      {"link logon fails", [] {}, "logon", 1069, {1001}, "logon to Exchange", "logon"},
      {"policy without an X.400 address",
       [] { Replace(kPolicyDn, "gatewayProxy", {Value::String("SMTP:@quorvane.test")}); }, "", 1069, {1033, 1001},
       "X.400 address", "logoff"},
      {"global domain identifier not built", [] {}, "build_global_domain_id", 1069, {1033, 1001},
       "global domain identifier", "logoff"},
      {"new-mail handler not started", [] {}, "start_intake", 1359, {1033, 1035, 1036}, "", "logoff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Directory changes last from one case to the next. Without this, the policy emptied of its
    // X.400 address by the second case would make the third fail for that reason, before it
    // reached the global domain identifier.
    Replace(kPolicyDn, "gatewayProxy", {Value::String(kSeedX400)});
    c.arrange();
    {
      std::lock_guard<std::mutex> g(mu_);
      calls_.clear();
    }
    // A new run for each case brings an empty event list and a reset gateway, so nothing recorded
    // by the case before can satisfy these checks.
    GatewayRun run;
    SetExchangeLink(RecordingLink(c.fail));
    run.Start("QuorvaneEX");
    run.Join();  // every failure stops the service by itself
    EXPECT_EQ(run.ExitCode(), c.want_exit);
    EXPECT_EQ(run.ServiceEvents(), c.want_events);
    if (*c.want_reason != '\0') {
      ASSERT_FALSE(run.Errors().empty());
      EXPECT_NE(run.Errors()[0].text.find(c.want_reason), std::string::npos) << run.Errors()[0].text;
    }
    // Guards the next line, since back() on an empty vector is undefined.
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back(), c.want_last_call);
    EXPECT_EQ(GetCallThread(), nullptr);
  }
}

}  // namespace
