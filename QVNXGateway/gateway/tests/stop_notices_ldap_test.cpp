// What a stop of the connector service leaves behind, run in-process in Exchange mode (the connector
// object in a private slapd, no MAPI side) against an SNPP server on loopback: statistics that could
// not be saved while the service ran are saved at the stop or named in an event, and the two-way pages
// still waiting for a reply are named in one event.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "QVNXGateway/com/com_flow.h"
#include "QVNXGateway/config/registry_readers.h"
#include "QVNXGateway/flow/claim_check_list.h"
#include "QVNXGateway/gateway/tests/gateway_run.h"
#include "common/statistics/message_statistics.h"
#include "platform/base/root.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/share/share_file.h"
#include "tests/support/program_runner.h"
#include "tests/support/slapd_fixture.h"
#include "tests/support/snpp_test_server.h"

namespace {

namespace fs = std::filesystem;
using qvnx::registry::Hive;
using qvnx::registry::RegKey;
using qvnx::testing::SnppTestServer;
using qvnx::testing::WaitUntil;

// The seeded connector object names the share host SRV1; HomeDSA names the file.
const char kStatisticsPath[] = R"(\\SRV1\QuorvaneEX\SRV1.std)";
const char kConnectorPath[] =
    "CN=QuorvaneEXSRV1,CN=Connections,CN=First Routing Group,CN=Routing Groups,CN=First Administrative "
    "Group,CN=Administrative Groups,CN=First Organization,CN=Microsoft Exchange,CN=Services,CN=Configuration";

void SetParameter(const std::string& service, const char* name, const std::string& value) {
  RegKey params;
  ASSERT_EQ(params.Create(Hive::kLocalMachine, qvnx::service::ServiceKeyPath(service, "Parameters")), ERROR_SUCCESS);
  ASSERT_EQ(params.SetString(name, value), ERROR_SUCCESS);
}

void Submit(const std::string& device, const std::string& text, const std::string& toName = "pager1") {
  ComFlowUse use;
  ASSERT_NE(use.flow(), nullptr);
  std::string ids;
  ASSERT_EQ(use.flow()->SubmitMessage("me", toName, device, text, ids), S_OK);
}

// The recipients counted in memory and not yet stored.
int32_t Unsaved() { return GetMessageStatistics()->GetCounters().Recipients; }

// The recipients of the file, or -1 while it cannot be read (the service may be writing it).
int32_t StoredRecipients() {
  StatisticsCounters totals;
  return ReadStatisticsFile(kStatisticsPath, totals) == ERROR_SUCCESS ? totals.Recipients : -1;
}

StatisticsCounters FileTotals() {
  StatisticsCounters totals;
  EXPECT_EQ(ReadStatisticsFile(kStatisticsPath, totals), ERROR_SUCCESS);
  return totals;
}

// The error events 1001 whose text holds `part`.
std::vector<std::string> ErrorTexts(const GatewayRun& run, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& e : run.Errors()) {
    if (e.event_id == 1001 && e.text.find(part) != std::string::npos) out.push_back(e.text);
  }
  return out;
}

class StopNotices : public qvnx::testing::SlapdFixture {
 protected:
  void SetUp() override {
    SlapdFixture::SetUp();
    SetProgramPath("QuorvaneEX");
    SetParameter("QuorvaneEX", "HomeDSA", "SRV1");
    SetParameter("QuorvaneEX", "SiteDN", "/o=First Organization/ou=First Administrative Group");
    SetParameter("QuorvaneEX", "ADPath", kConnectorPath);
  }
  // The connector's share on this machine, where the statistics file lives.
  static void MakeShare() { fs::create_directories(qvnx::base::RootDirectory() / "shares" / "SRV1" / "QuorvaneEX"); }

  // Starts the service in Exchange mode without the MAPI side, or in standalone mode, which has no
  // share host.
  static void Start(GatewayRun& run, bool exchange = true) {
    if (exchange) {
      ExchangeLink link;
      link.logon = [] { return S_OK; };
      SetExchangeLink(WithNoOpMembers(link));
    } else {
      SetProgramPath("QuorvaneSV");
      ASSERT_EQ(WriteStandaloneDefaults(), S_OK);
      SetParameter("QuorvaneSV", "HomeDSA", "SRV1");
    }
    run.Start(exchange ? "QuorvaneEX" : "QuorvaneSV");
    ASSERT_TRUE(run.WaitForEvent(1034));
  }
  // Has the running service deliver one page and waits until the page is counted: in memory, or in the
  // statistics file when it can be written.
  void DeliverOnePage(bool stored) {
    const int32_t before = stored ? FileTotals().Recipients : 0;
    Submit("A/" + server_.PlainEntry() + "/1234///80/0/0/ffffff/ffffff", "Hello");
    ASSERT_TRUE(WaitUntil(10000, [&] { return stored ? StoredRecipients() == before + 1 : Unsaved() == 1; }));
  }

  SnppTestServer server_;
};

// Counts kept while the file was in use reach it at the stop; after a restart the totals go on from
// there.
TEST_F(StopNotices, CountsKeptWhileTheFileWasInUseAreStoredAtTheStop) {
  MakeShare();
  {
    GatewayRun run;
    Start(run);
    qvnx::share::ShareFile other;  // another program holds the file while the page is finished
    ASSERT_EQ(other.Open(kStatisticsPath, qvnx::share::ShareMode::kExclusive), ERROR_SUCCESS);
    DeliverOnePage(false);
    other.Close();
    run.Stop();
    EXPECT_TRUE(ErrorTexts(run, "statistics").empty());
  }
  StatisticsCounters totals = FileTotals();
  EXPECT_EQ(totals.Recipients, 1);
  EXPECT_EQ(totals.Successes, 1);
  {
    GatewayRun run;
    Start(run);
    DeliverOnePage(true);
    run.Stop();
  }
  totals = FileTotals();
  EXPECT_EQ(totals.Recipients, 2);
  EXPECT_EQ(totals.Successes, 2);
  EXPECT_EQ(totals.Failures, 0);
}

TEST_F(StopNotices, CountsThatCannotBeStoredAreNamedAtTheStop) {
  struct Case {
    const char* label;
    bool exchange;
    const char* want;  // a part of the event's text; nullptr: no event
  } cases[] = {
      {"the share host has no share", true,
       R"(stored in \\SRV1\QuorvaneEX\SRV1.std when the service stopped (error code 53); they are lost: )"
       "1 recipient (1 success, 0 failures)"},
      {"standalone: no share host, no statistics file", false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    GatewayRun run;
    Start(run, c.exchange);
    DeliverOnePage(false);
    run.Stop();
    const std::vector<std::string> lost = ErrorTexts(run, "statistics");
    if (c.want == nullptr) {
      EXPECT_TRUE(lost.empty()) << lost.front();
    } else {
      ASSERT_EQ(lost.size(), 1u);
      EXPECT_NE(lost[0].find(c.want), std::string::npos) << lost[0];
    }
  }
}

// A two-way page the provider took under a claim, with no reply yet at the stop: one event names it,
// with the secrets of the device address and the provider's entry written empty. A stop with no claim
// open says nothing of claims.
TEST_F(StopNotices, OpenClaimsAreNamedAtTheStop) {
  server_.Script("SEND", {"960 77 88 OK, Message Queued for Delivery", "960 77 89 OK, Message Queued for Delivery"});
  server_.Script("MSTA", {"960 77 88 Still Queued"});
  const std::string entry = server_.PlainEntry() + ":ann:s3cret";
  {
    GatewayRun run;
    Start(run);
    Submit("T/" + entry + "/1234///80/0/0/ffffff/ffffff", "Lunch?");
    ASSERT_TRUE(WaitUntil(10000, [&] { return GetClaimCheckList()->FindClaim(entry, "77 88") != nullptr; }));
    // A page whose to-name is itself an address, with a secret of its own.
    Submit("T/" + entry + "/1235///80/0/0/ffffff/ffffff", "Dinner?", "PAGE:a/SNPP:h:444:0:1:u:n4me:80/1");
    ASSERT_TRUE(WaitUntil(10000, [&] { return GetClaimCheckList()->FindClaim(entry, "77 89") != nullptr; }));
    run.Stop();
    const std::vector<std::string> open = ErrorTexts(run, "two-way");
    ASSERT_EQ(open.size(), 1u);
    const std::string masked = server_.PlainEntry() + ":ann:";
    EXPECT_NE(open[0].find("2 two-way pages "), std::string::npos) << open[0];
    EXPECT_NE(open[0].find("to pager1 (device T/" + masked + "/1234///80/0/0/ffffff/ffffff, provider " + masked +
                           ", claim 77 88)"),
              std::string::npos)
        << open[0];
    EXPECT_NE(open[0].find("to PAGE:/SNPP:h:444:0:1:u::80/ (device T/" + masked + "/1235///"), std::string::npos)
        << open[0];
    for (const char* secret : {"s3cret", "n4me"}) EXPECT_EQ(open[0].find(secret), std::string::npos) << open[0];
  }
  GatewayRun again;
  Start(again);
  again.Stop();
  EXPECT_TRUE(ErrorTexts(again, "two-way").empty());
}

}  // namespace
