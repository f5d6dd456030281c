#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "QVNXGateway/dispatch/tests/dispatch_fixture.h"
#include "QVNXGateway/modem/modem_list.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/process/service_process.h"
#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/serial/port_names.h"
#include "tests/support/modem_peer.h"
#include "tests/support/program_runner.h"
#include "tests/support/pty_pair.h"

namespace {

// A numeric device address with this access list and PIN 1234.
std::string Numeric(const std::string& accessList) { return "N/" + accessList + "/1234/0/0//0/ffffff/ffffff"; }

// Maps the port name to the device in the private root's registry.
void MapPort(const std::string& name, const std::string& device) {
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::serial::kSerialCommKey), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString(device, name), ERROR_SUCCESS);
}

// TAP and DTMF calls over the real modem pool: COM1 is a direct line to a pseudo-terminal, COM2 a
// direct line whose device does not exist (it can never be opened).
class ModemCalls : public DispatchTest {
 protected:
  void SetUp() override {
    MapPort("COM1", com1_.SlavePath());
    MapPort("COM2", (root_.path() / "missing-tty").string());
    pool_.AddModem("COM1", "DIRECT");
    pool_.AddModem("COM2", "DIRECT");
    Make();
    calls_->SetModemList(&pool_);
  }
  void TearDown() override {
    engines_.OpenAll();
    WaitForWorkers();
    calls_->SetModemList(nullptr);
  }

  qvnx::testing::PtyPair com1_;
  CModemList pool_;
};

// The port is opened by the call's thread; a call whose port cannot be opened goes to the tail of the
// queue, so the next pass starts the call behind it.
TEST_F(ModemCalls, ACallWaitingForItsPortDoesNotHoldUpTheOthers) {
  engines_.Set("COM1:", EntryScript{});
  Submit(Alpha("TAP:COM2"), "waits");
  Submit(Alpha("TAP:COM1"), "goes");
  for (int pass = 0; pass < 2; ++pass) {
    Pass();
    WaitForWorkers();
  }
  EXPECT_EQ(Finished("goes"), 1);
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].entry, "TAP:COM2");
  EXPECT_FALSE(queue[0].taken);
  EXPECT_EQ(queue[0].statuses, std::vector<int32_t>{kPagePending});
  EXPECT_EQ(events_.WithId(1007).size(), 1u);
  EXPECT_FALSE(pool_.AnyPortOpen());
  ASSERT_EQ(engines_.Queued().size(), 1u);
  EXPECT_EQ(engines_.Queued()[0].substr(0, 10), "COM1:|1234");
}

TEST_F(ModemCalls, APortOutsideThePoolMovesOnOrFailsWithoutAskingForAPort) {
  Submit(Alpha("TAP:COM9;SNPP:s1:444"), "moves on");
  Submit(Alpha("TAP:COM8", "77"), "no port ever");
  Pass();
  WaitForWorkers();
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].entry, "SNPP:s1:444");
  EXPECT_EQ(queue[0].index, 1);
  EXPECT_EQ(Finished("no port ever"), 1);
  auto noPort = events_.WithId(1007);
  ASSERT_EQ(noPort.size(), 1u);
  EXPECT_EQ(noPort[0].strings, std::vector<std::string>{"COM8"});
  EXPECT_TRUE(events_.WithId(1009).empty());  // no port was asked for
  Pass();
  WaitForWorkers();
  EXPECT_EQ(Finished("moves on"), 1);
  EXPECT_EQ(stats_.GetCounters().Failures, 1);
  EXPECT_EQ(stats_.GetCounters().Successes, 1);
}

TEST_F(ModemCalls, ADelayedPageOnTheLastEntryIsHeldNotRedialled) {
  EntryScript delayed;
  delayed.pageStatus = kPageDelayed;
  engines_.Set("COM1:", delayed);
  Submit(Alpha("TAP:COM1"), "later");
  Pass();
  WaitForWorkers();
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(messages_->GetHeldCount(), 1u);
  Pass();  // within the hold: no new dial
  WaitForWorkers();
  EXPECT_EQ(engines_.Built().size(), 1u);

  engines_.Set("COM1:", EntryScript{});
  clock_.AdvanceMs(61000);
  Pass();
  WaitForWorkers();
  EXPECT_EQ(messages_->GetHeldCount(), 0u);
  EXPECT_EQ(engines_.Built().size(), 2u);
  EXPECT_EQ(stats_.GetCounters().Recipients, 1);  // counted once, when it finally went out
  EXPECT_EQ(stats_.GetCounters().Successes, 1);
}

// A DTMF entry is lent the port its own number names, whether it is the first entry of a numeric
// address or one the call fell back to from a TAP entry.
TEST_F(ModemCalls, ADtmfEntryIsLentThePortOfItsOwnNumber) {
  Submit(Numeric("DTMF:COM1:0:0:"), "first");
  Submit(Numeric("TAP:COM2;DTMF:COM1:0:0:"), "fell back");
  for (int pass = 0; pass < 3; ++pass) {
    Pass();
    WaitForWorkers();
  }
  EXPECT_TRUE(Queue().empty());
  EXPECT_EQ(Finished("first"), 1);
  EXPECT_EQ(Finished("fell back"), 1);
  EXPECT_EQ(engines_.Built(), (std::vector<std::string>{"COM1:", "COM1:"}));
  EXPECT_EQ(stats_.GetCounters().Successes, 2);
}

// A DTMF page goes out while its call is still on the line: the message must count the call as one of
// its workers from before that page is sent, or another worker could complete and free it meanwhile.
TEST_F(ModemCalls, AMessageWaitsForItsDtmfCallThatIsStillOnTheLine) {
  EntryScript onTheLine;
  onTheLine.held = true;
  engines_.Set("COM1:", onTheLine);
  engines_.Set("SNPP:s1:444", onTheLine);
  SubmitTo({Numeric("DTMF:COM1:0:0:"), Alpha("SNPP:s1:444")}, "two calls");
  Pass();
  for (int i = 0; i < 2000 && engines_.Sending() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(engines_.Sending(), 2);

  engines_.Open("SNPP:s1:444");
  WaitForWorkerCount(1);
  EXPECT_EQ(Finished("two calls"), 0) << "the DTMF call still holds a page of the message";
  EXPECT_EQ(messages_->GetMessageCount(), 1u);

  engines_.Open("COM1:");
  WaitForWorkers();
  EXPECT_EQ(Finished("two calls"), 1);
  EXPECT_EQ(stats_.GetCounters().Successes, 2);
  EXPECT_TRUE(Queue().empty());
}

// A pool of two modems: COM3 never answers its init string, COM4 does. The service's stop event exists,
// as in the service.
class SilentModemCalls : public DispatchTest {
 protected:
  static qvnx::testing::ModemScript Silent() {
    qvnx::testing::ModemScript script;
    script.default_reply = "";
    return script;
  }
  void SetUp() override {
    CreateServiceEvents();
    MapPort("COM3", silent_.SlavePath());
    MapPort("COM4", answering_.SlavePath());
    pool_.AddModem("COM3", "ATZ");
    pool_.AddModem("COM4", "ATZ");
    Make();
    calls_->SetModemList(&pool_);
    engines_.Set("COM4:", EntryScript{});
    engines_.Set(kSnpp, EntryScript{});
  }
  void TearDown() override {
    SignalServiceStop();
    WaitForWorkers();
    calls_->SetModemList(nullptr);
    ResetProcessStateForTest();
  }
  size_t SilentCommands() const { return silent_.Log().commands.size(); }
  size_t AnsweringCommands() const { return answering_.Log().commands.size(); }

  static constexpr const char* kSnpp = "SNPP:s1:444";
  qvnx::testing::ModemPeer silent_{Silent()};
  qvnx::testing::ModemPeer answering_;
  CModemList pool_;
};

// The pass only lends the port: its initialisation runs on the call's thread, so the pass, the other
// protocols' calls and the submissions that wait for the dispatch lock go on meanwhile. A stop ends the
// initialisation at once: the silent modem is not marked failed, no other port is tried, and no modem
// call starts after the stop.
TEST_F(SilentModemCalls, APortsInitialisationHoldsUpNothingAndEndsAtTheStop) {
  qvnx::sync::ScaledClock realTime(1);
  qvnx::sync::ScopedClock useRealTime(&realTime);
  Submit(Alpha("TAP:5551234"), "tap");
  Submit(Alpha(kSnpp), "snpp");
  Pass();
  ASSERT_TRUE(qvnx::testing::WaitUntil(20000, [this] { return SilentCommands() > 0 && Finished("snpp") == 1; }));
  Submit(Alpha(kSnpp), "submitted meanwhile");
  Pass();
  ASSERT_TRUE(qvnx::testing::WaitUntil(20000, [this] { return Finished("submitted meanwhile") == 1; }));
  // All of it while COM3 is still being initialised: 94 s of its replies' waits, DTR drops and pauses.
  EXPECT_EQ(AnsweringCommands(), 0u);
  EXPECT_EQ(Finished("tap"), 0);
  EXPECT_TRUE(pool_.Entries()[0]->Lent.load());

  SignalServiceStop();
  WaitForWorkers();
  auto queue = Queue();
  ASSERT_EQ(queue.size(), 1u);
  EXPECT_EQ(queue[0].entry, "TAP:5551234");
  EXPECT_FALSE(queue[0].taken);
  EXPECT_EQ(queue[0].statuses, std::vector<int32_t>{kPagePending});  // finished as failed by the teardown
  EXPECT_EQ(pool_.Entries()[0]->Failed, 0) << "a stop is no fault of the modem";
  EXPECT_TRUE(events_.WithId(1005).empty());
  Pass();
  EXPECT_FALSE(pool_.AnyPortOpen()) << "no call starts after the stop";
  EXPECT_FALSE(Queue().at(0).taken);
  EXPECT_EQ(AnsweringCommands(), 0u);
}

// The call's thread moves on to the next modem when one does not answer, and the next call does not
// begin with the modem that failed.
TEST_F(SilentModemCalls, AModemThatDidNotAnswerIsNotTriedFirstAtTheNextCall) {
  qvnx::sync::ScaledClock fast(10);  // COM4's answer gets 0.5 s of real time; COM3's silence lasts 9.4 s
  qvnx::sync::ScopedClock useFast(&fast);
  Submit(Alpha("TAP:5551234"), "first");
  Pass();
  ASSERT_TRUE(qvnx::testing::WaitUntil(60000, [this] { return Finished("first") == 1; }));
  WaitForWorkers();
  const size_t silentCommands = SilentCommands();
  EXPECT_EQ(silentCommands, 12u) << "4 init attempts on each of 3 tries";
  ASSERT_EQ(events_.WithId(1005).size(), 1u);
  EXPECT_EQ(events_.WithId(1005)[0].strings, std::vector<std::string>{"COM3:"});

  Submit(Alpha("TAP:5551234"), "second");
  Pass();
  ASSERT_TRUE(qvnx::testing::WaitUntil(20000, [this] { return Finished("second") == 1; }));
  WaitForWorkers();
  EXPECT_EQ(SilentCommands(), silentCommands);
  EXPECT_EQ(AnsweringCommands(), 2u);
  EXPECT_EQ(engines_.Built(), (std::vector<std::string>{"COM4:", "COM4:"}));
  EXPECT_FALSE(pool_.AnyPortOpen());
  for (const auto& entry : pool_.Entries()) EXPECT_EQ(entry->WorkerThread, nullptr) << entry->PortName;
}

}  // namespace
