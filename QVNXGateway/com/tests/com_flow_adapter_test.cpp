// The classes over the real message list and call list through ComFlowAdapter: submitted messages
// become queued calls (or are finished at once), the snapshot shows the queue as the dispatcher leaves
// it, and busy lists are reported rather than taken for empty.

#include <gtest/gtest.h>

#include <filesystem>

#include "QVNXGateway/com/class_factories.h"
#include "QVNXGateway/com/com_flow_adapter.h"
#include "QVNXGateway/com/tests/class_test_support.h"
#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/log/message_log.h"
#include "QVNXGateway/modem/modem_entry.h"
#include "platform/sync/clock.h"
#include "tests/support/temp_root.h"

namespace {

// Wires a real message list, call list and log to one adapter and installs it as the message flow,
// so a test can act through the COM classes and then look straight into the lists. The clock is a
// fake, the files go to a temporary directory, and the reminder scan is only a counter.
class ComFlowAdapterTest : public ::testing::Test {
 protected:
  ComFlowAdapterTest() {
    calls_.SetCounterDirectory(nullptr);
    log_.Settings().Directory = (root_.path() / "logs").string();
    std::filesystem::create_directories(root_.path() / "logs");
    adapter_.SetDialingRules("9", "617");
    SetComMessageFlow(&adapter_);
  }
  // This body runs before the members are destroyed, so the installed pointer is cleared while
  // `adapter_` still exists.
  ~ComFlowAdapterTest() override { ClearComMessageFlow(); }

  struct Row {
    HRESULT hr;
    std::string address, port;
    int32_t pages = 0, type = 0;
  };
  // Makes a new list object and takes a new snapshot at each call, so a second call shows what
  // changed in between. The checks are EXPECT because gtest's ASSERT cannot be used in a function
  // that returns a value.
  std::vector<Row> Queue() {
    Held<ComInterface<ICallList>> s{Make<CFactory, ICallList>(IID_ICallList)};
    EXPECT_EQ(s->Snapshot(), S_OK);
    int32_t count = 0;
    EXPECT_EQ(s->GetCount(&count), S_OK);
    std::vector<Row> rows(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      Row& r = rows[static_cast<size_t>(i)];
      r.hr = s->GetCall(i, &r.address, &r.port, &r.pages, &r.type);
    }
    return rows;
  }

  // The order of declaration matters: `calls_` builds its path from `root_`, `messages_` takes the
  // address of `calls_`, and `adapter_` points at the members before it, so it comes last and is
  // destroyed first.
  qvnx::testing::TempRoot root_;
  qvnx::sync::FakeClock clock_;
  qvnx::sync::ScopedClock scoped_{&clock_};
  ModemEntry modem_;
  int scans_ = 0;
  qvnx::sync::CriticalSection dispatch_;
  MessageLog log_{"QVSV"};
  CallList calls_{root_.path() / "MessageID.dat"};
  MessageList messages_{nullptr, &calls_};
  ComFlowAdapter adapter_{ComFlowObjects{&dispatch_, &messages_, &calls_, &log_, [this] { ++scans_; }}};
};

TEST_F(ComFlowAdapterTest, SubmittedMessagesBecomeCallsInTheSnapshot) {
  Held<ComInterface<IMessaging>> m{Make<CFactoryMessaging, IMessaging>(IID_IMessaging)};
  std::string snpp_ids;
  std::string tap_ids;
  ASSERT_EQ(m->SendSNPP("me", "you", "10.0.0.5", "444", 80, "123", "hello", &snpp_ids), S_OK);
  ASSERT_EQ(m->SendTAP("me", "you", "5551234", "2400,8,N,1", "secret", 3, 80, "77", "hello", &tap_ids), S_OK);
  EXPECT_FALSE(snpp_ids.empty());
  EXPECT_FALSE(tap_ids.empty());
  EXPECT_NE(snpp_ids, tap_ids);
  EXPECT_EQ(snpp_ids.find_first_not_of("0123456789;"), std::string::npos) << snpp_ids;

  std::vector<Row> rows = Queue();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].hr, S_OK);
  EXPECT_EQ(rows[0].address, "SNPP:10.0.0.5:444");
  EXPECT_EQ(rows[0].port, "") << "waiting";
  EXPECT_EQ(rows[0].pages, 1);
  EXPECT_EQ(rows[0].type, 1);
  // The "secret" given to SendTAP must not show up in the address that a client reads from the
  // snapshot.
  EXPECT_EQ(rows[1].address.find("secret"), std::string::npos) << rows[1].address;

  // The dispatcher hands the SNPP call to a socket worker and the TAP call a modem port.
  CallRecord* snpp = calls_.GetNextSNPPCall();
  CallRecord* tap = calls_.GetNextModemCall();
  ASSERT_NE(snpp, nullptr);
  ASSERT_NE(tap, nullptr);
  // The test does the dispatcher's part by hand: with `Taken` set the SNPP row reads "socket",
  // while the TAP row shows the `PortName` of the lent modem.
  snpp->Taken.store(1);
  modem_.PortName = "COM1:";
  tap->LendModem(&modem_);
  rows = Queue();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].port, "socket");
  EXPECT_EQ(rows[1].port, "COM1:");
  snpp->Taken.store(0);
  tap->Taken.store(0);
}

TEST_F(ComFlowAdapterTest, AnUnusableAddressIsFinishedAtOnce) {
  Held<ComInterface<IClient>> c{Make<CFactoryClient, IClient>(IID_IClient)};
  // The text set beforehand proves that the call empties the output itself when no page is queued.
  std::string ids = "stale";
  EXPECT_EQ(c->SendMessage("me", "you", "not a device address", "hello", &ids), S_OK);
  EXPECT_EQ(ids, "") << "no page was queued";
  EXPECT_EQ(messages_.GetMessageCount(), 0u) << "the message was completed, not left behind";
  EXPECT_TRUE(Queue().empty());
}

TEST_F(ComFlowAdapterTest, BusyListsAreReportedAndNothingIsTaken) {
  Held<ComInterface<IClient>> c{Make<CFactoryClient, IClient>(IID_IClient)};
  Held<ComInterface<ICallList>> s{Make<CFactory, ICallList>(IID_ICallList)};
  // The thread that holds the lock also makes the call, so waiting for the lock could hang the
  // test; the call has to return kHrFlowBusy instead.
  ASSERT_TRUE(messages_.Lock());
  std::string ids;
  EXPECT_EQ(c->SendMessage("me", "you", "A/SNPP:h:444/1///80/0/0/ffffff/ffffff", "m", &ids), kHrFlowBusy);
  messages_.Unlock();
  EXPECT_EQ(messages_.GetMessageCount(), 0u);

  ASSERT_TRUE(calls_.Lock());
  EXPECT_EQ(s->Snapshot(), kHrFlowBusy);
  calls_.Unlock();
}

TEST_F(ComFlowAdapterTest, GroupSendsAndTheReminderScan) {
  Held<ComInterface<IClient>> c{Make<CFactoryClient, IClient>(IID_IClient)};
  Held<ComInterface<IQVNXAdmin>> a{Make<CFactoryAdmin, IQVNXAdmin>(IID_IQVNXAdmin)};
  EXPECT_EQ(c->LogGroupSend("me", "Sales", "hello"), S_OK);
  EXPECT_TRUE(std::filesystem::exists(root_.path() / "logs" / "Sales.log"));
  // The group name becomes the file name, so "../Sales" would lead out of the log directory; it is
  // refused.
  EXPECT_EQ(c->LogGroupSend("me", "../Sales", "hello"), E_FAIL);
  EXPECT_EQ(a->RemindersRefreshPersonList(), S_OK);
  EXPECT_EQ(scans_, 1);

  // Called directly and not installed: without a log and a scan callback, both methods have to
  // report false.
  ComFlowAdapter standalone{ComFlowObjects{&dispatch_, &messages_, &calls_, nullptr, {}}};
  EXPECT_FALSE(standalone.StartReminderScan()) << "no reminder manager in standalone mode";
  EXPECT_FALSE(standalone.LogGroupSend("me", "Sales", "hello"));
}

}  // namespace
