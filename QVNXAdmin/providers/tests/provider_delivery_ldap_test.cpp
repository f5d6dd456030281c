// A provider edit reaching the running connector: the Exchange connector program pages a device contact
// through its provider's SNPP server on loopback; the administrator moves the provider to another SNPP
// server; after the connector's restart the next page goes to the new server.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "QVNXAdmin/providers/provider_propagation.h"
#include "tests/support/exchange_connector.h"
#include "tests/support/snpp_test_server.h"

namespace {

namespace ex = qvnx::testing::exchange;
using qvnx::testing::SnppTestServer;
using Lines = std::vector<std::string>;

// The plain entry with `:::230` appended is used alike in the contact's address, in its record and
// in the edited provider, so the old and the new access list differ only in what PlainEntry yields
// for each server.
std::string Entry(const SnppTestServer& server) { return server.PlainEntry() + ":::230"; }

class NoProgress : public providers::PropagationProgress {
 public:
  void Open() override {}
  void ShowDevice(const std::string&) override {}
  void Close() override {}
};

class ProviderDelivery : public ex::ConnectorFixture {
 protected:
  void SetUp() override {
    ConnectorFixture::SetUp();
    if (HasFatalFailure()) return;
    // The address and the record both carry the old server's entry, and the record names the
    // provider `Acme`. That name ties this contact to the provider edited later in the test.
    const std::string address = "A/" + Entry(oldServer_) + "/5551234///230/0/0/ffffff/ffffff";
    std::string error;
    ASSERT_TRUE(slapd().AddLdif(
        "dn: CN=Pager Nine,CN=Users,DC=quorvane,DC=test\nobjectClass: contact\ncn: Pager Nine\n"
        "displayName: Pager Nine\nmailNickname: pager9\nextensionName: QVNX\ntargetAddress: PAGE:" + address +
            "\nproxyAddresses: PAGE:" + address + "\nlegacyExchangeDN: " + ex::kRecipients + "pager9\n"
            "extensionData: QVNXRD:5551234/" + Entry(oldServer_) +
            "/1/300//230/8/2/*/Alphanumeric/Acme/0/0/ffffff/ffffff/0/0/\n",
        &error))
        << error;
  }

  static void Page(const std::string& subject) { ex::Drop(ex::PageEnvelope("Pager Nine", "pager9", subject)); }

  // Runs the connector until `server` has `sessions` connections (after `send` ran), then stops it.
  static void RunConnector(const std::function<void()>& send, SnppTestServer& server, size_t sessions) {
    ex::RunConnectorUntil(send, [&] { return server.WaitForSessions(sessions, 0); });
  }

  SnppTestServer oldServer_;
  SnppTestServer newServer_;
};

TEST_F(ProviderDelivery, AfterTheProviderMovedTheRestartedConnectorPagesTheNewServer) {
  RunConnector([] { Page("Before the move"); }, oldServer_, 1);
  ASSERT_EQ(oldServer_.Sessions().size(), 1u);
  EXPECT_EQ(oldServer_.Sessions()[0][0], "PAGE 5551234");

  // The provider is built by hand, without a list or a Services.dat. Its name has to equal the one
  // in the contact's record, or the pass would find no contact to rewrite.
  ServiceProviderEntry acme;
  acme.Id = 1;
  acme.Name = "Acme";
  acme.ServiceType = "1";
  acme.DefaultMaxLength = 230;
  acme.AccessList = Entry(newServer_);
  NoProgress progress;
  int reports = 0;
  // The result 1 stands for the single contact whose record names Acme. The callback just counts
  // its calls, so 0 below means that the pass had nothing to report.
  EXPECT_EQ(providers::PropagateProvider(acme, providers::ProviderChange::kEdited, "PAGE", progress,
                                         [&](uint32_t, const std::string&, const char*) { ++reports; }),
            1);
  EXPECT_EQ(reports, 0);

  // The first run was stopped when RunConnector returned, so this run starts with the contact
  // already rewritten. It waits on the new server, which makes the arrival of the page there the
  // condition for stopping.
  RunConnector([] { Page("After the move"); }, newServer_, 1);
  ASSERT_EQ(newServer_.Sessions().size(), 1u);
  const Lines session = newServer_.Sessions()[0];
  EXPECT_EQ(session[0], "PAGE 5551234");
  // The subject may stand in whichever MESS line of the session, since its place among the other
  // commands is not what is tested.
  EXPECT_TRUE(std::any_of(session.begin(), session.end(),
                          [](const std::string& l) { return l.starts_with("MESS") && l.find("After the move") != std::string::npos; }))
      << ::testing::PrintToString(session);
  // This is still the one session of the first run: the second page did not go to the old server
  // as well.
  EXPECT_EQ(oldServer_.Sessions().size(), 1u);
}

}  // namespace
