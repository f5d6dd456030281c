#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/modem/modem_events.h"
#include "QVNXGateway/modem/modem_list.h"
#include "platform/base/win32_error.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/serial/port_names.h"
#include "platform/serial/sys_calls.h"
#include "platform/sync/clock.h"
#include "tests/support/modem_peer.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::eventlog::EventRecord;
using qvnx::serial::SerialPort;
using qvnx::testing::ModemPeer;
using qvnx::testing::ModemPeerLog;
using qvnx::testing::ModemScript;

struct Event {
  int id;
  std::vector<std::string> strings;
  bool operator==(const Event&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Event& e) {
  os << e.id;
  for (const auto& s : e.strings) os << " [" << s << "]";
  return os;
}

// A private root with a registry for the port map, events in memory, time through a scaled clock
// (real peers answer in real time, so the clock runs fast but not instantly).
class ModemPool : public ::testing::Test {
 protected:
  void SetUp() override { SetDebugMask(kTraceModemPool); }
  void TearDown() override { SetDebugMask(0); }

  void MapPort(const std::string& name, const std::string& device) {
    qvnx::registry::RegKey key;
    ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::serial::kSerialCommKey), ERROR_SUCCESS);
    ASSERT_EQ(key.SetString(device, name), ERROR_SUCCESS);
  }
  // The pool's error events (1002-1009), in order.
  std::vector<Event> PoolEvents() const {
    std::vector<Event> out;
    for (const EventRecord& r : sink_.Records()) {
      if (r.event_id >= 1002 && r.event_id <= 1009) {
        EXPECT_EQ(r.type, qvnx::eventlog::kError);
        out.push_back({r.event_id, r.strings});
      }
    }
    return out;
  }
  std::vector<std::string> Traces() const {
    std::vector<std::string> out;
    for (const EventRecord& r : sink_.WithId(1001)) out.push_back(r.strings.at(0));
    return out;
  }
  bool Traced(const std::string& text) const {
    const auto t = Traces();
    return std::find(t.begin(), t.end(), text) != t.end();
  }

  qvnx::testing::TempRoot root_;
  qvnx::eventlog::MemoryEventSink sink_;
};

// Counts what the pool does to its lines, passing every call on: DTR drops (every modem-line clear it
// makes is one) and AT commands written. The peer sees these only in real time: a drop on a
// pseudo-terminal shows only while it lasts, and an unanswered command can be purged before the peer
// reads it, both of which a busy machine can hide from the peer.
class LineCounter : public qvnx::serial::SysCalls {
 public:
  LineCounter() { qvnx::serial::SetSysCallsForTest(this); }
  ~LineCounter() override { qvnx::serial::SetSysCallsForTest(nullptr); }
  int Ioctl(int fd, unsigned long request, void* arg) override {
    if (request == qvnx::serial::kIoctlModemBitsClear) ++drops;
    return SysCalls::Ioctl(fd, request, arg);
  }
  ssize_t Write(int fd, const void* data, size_t size) override {
    if (std::string_view(static_cast<const char*>(data), size).starts_with("AT")) ++commands;
    return SysCalls::Write(fd, data, size);
  }
  std::atomic<int> drops{0};
  std::atomic<int> commands{0};
};

// Real peers answer in real time: tests that wait for answers run the clock 10 times faster (a 5 s
// answer wait is 0.5 s), tests that wait only for silence 100 times.
constexpr double kAnswerClock = 10;
constexpr double kSilenceClock = 100;

ModemCall Call(const std::string& number, int32_t baud = 2400) {
  ModemCall c;
  c.Address = number;
  c.Baud = baud;
  return c;
}

TEST_F(ModemPool, PortExists) {
  CModemList pool;
  pool.AddModem("COM1", "AT&F");
  pool.AddModem("COM2", "DIRECT");
  const struct {
    const char* number;
    int want;
  } cases[] = {
      {"5551234", 1}, {"COM2", 1}, {"COM1", 1}, {"COM3", 0}, {"COM", 0},
      {"com3", 1},  // not a direct line: "COM" is matched in capitals
      {"", 0},
  };
  for (const auto& c : cases) {
    const ModemCall call = Call(c.number);
    EXPECT_EQ(pool.PortExists(&call), c.want) << c.number;
  }
  EXPECT_EQ(pool.PortExists(nullptr), 1);
  EXPECT_TRUE(Traced("CModemList: Adding modem COM2 DIRECT"));

  CModemList empty;
  const ModemCall phone = Call("5551234");
  EXPECT_EQ(empty.PortExists(&phone), 1);
}

TEST_F(ModemPool, NothingToLend) {
  CModemList empty;
  for (const char* number : {"5551234", "COM1"}) {
    const ModemCall call = Call(number);
    int all_failed = 7;
    EXPECT_EQ(empty.OpenAModemPort(&call, &all_failed), nullptr) << number;
    EXPECT_EQ(all_failed, 1) << number;
  }
  int untouched = 7;
  EXPECT_EQ(empty.OpenAModemPort(nullptr, &untouched), nullptr);
  const ModemCall no_number = Call("");
  EXPECT_EQ(empty.OpenAModemPort(&no_number, &untouched), nullptr);
  EXPECT_EQ(untouched, 7);
  empty.ClosePort(nullptr);
  EXPECT_EQ(empty.AnyPortOpen(), 0);
  EXPECT_TRUE(PoolEvents().empty());
}

// The port runs at the call's speed where the port takes it (else 300), the init string carries the
// call's speed, DTR is pulsed once, and the port stays open until it is given back.
TEST_F(ModemPool, InitialisesAModemAtTheCallsSpeed) {
  qvnx::sync::ScaledClock clock(kAnswerClock);
  qvnx::sync::ScopedClock use(&clock);
  ModemPeer peer;
  MapPort("COM1", peer.SlavePath());
  CModemList pool;
  pool.AddModem("COM1", "AT&F&N1");
  LineCounter line;

  const struct {
    int32_t baud;
    uint32_t port_speed;
    const char* command;
  } cases[] = {
      {9600, 9600, "AT&F&N6"},   {4800, 300, "AT&F&N4"},   {14400, 14400, "AT&F&N8"},
      {28800, 28800, "AT&F&N14"}, {1200, 1200, "AT&F&N2"},  {7200, 300, "AT&F&N5"},
  };
  int opens = 0;
  for (const auto& c : cases) {
    ModemCall call = Call("555-1234", c.baud);
    call.DataBits = 8;
    call.StopBits = 2;
    int all_failed = 7;
    ModemEntry* lent = pool.OpenAModemPort(&call, &all_failed);
    ASSERT_NE(lent, nullptr) << c.baud;
    ++opens;
    EXPECT_EQ(lent, pool.Entries()[0].get());
    EXPECT_EQ(all_failed, 0);
    EXPECT_EQ(pool.AnyPortOpen(), 1);
    ASSERT_TRUE(lent->Port);
    qvnx::serial::LineSettings settings;
    ASSERT_EQ(lent->Port->GetState(settings), ERROR_SUCCESS);
    EXPECT_EQ(settings.baud, c.port_speed) << c.baud;
    EXPECT_EQ(settings.stop_bits, qvnx::serial::StopBits::kTwo) << c.baud;
    const ModemPeerLog log = peer.Log();
    ASSERT_FALSE(log.commands.empty());
    EXPECT_EQ(log.commands.back(), c.command);
    EXPECT_EQ(log.commands.size(), static_cast<size_t>(opens)) << "one init attempt";
    EXPECT_EQ(line.drops, opens) << "one DTR pulse per open";

    pool.ClosePort(lent);
    EXPECT_EQ(pool.AnyPortOpen(), 0);
    EXPECT_FALSE(lent->Port);
    pool.ClosePort(lent);  // closing a closed port changes nothing
  }
  EXPECT_TRUE(PoolEvents().empty());
  EXPECT_TRUE(Traced("OpenAModemPort"));
  EXPECT_TRUE(Traced("CModemList: Finding free modem for 555-1234"));
  EXPECT_TRUE(Traced("Selected free modem on COM1:"));
  EXPECT_TRUE(Traced("Tying to open port with parameters 9600,8,2,2"));
  EXPECT_TRUE(Traced("Sending init string \"AT&F&N6\" to modem on COM1:"));
  EXPECT_TRUE(Traced("OpenAModemPort Ended"));
}

// A modem that answers ERROR: four attempts per try, three tries, one event, then the next modem; later
// calls try it after the others until its port has opened again.
TEST_F(ModemPool, ErrorEveryTimeFailsOverToTheNextModem) {
  qvnx::sync::ScaledClock clock(kAnswerClock);
  qvnx::sync::ScopedClock use(&clock);
  ModemScript refusing;
  refusing.default_reply = "ERROR\r\n";
  ModemPeer bad(refusing);
  ModemPeer good;
  MapPort("COM1", bad.SlavePath());
  MapPort("COM2", good.SlavePath());
  CModemList pool;
  pool.AddModem("COM1", "ATX9");
  pool.AddModem("COM2", "ATZ");
  LineCounter line;

  const ModemCall call = Call("5551234");
  int all_failed = 7;
  ModemEntry* lent = pool.OpenAModemPort(&call, &all_failed);
  ASSERT_EQ(lent, pool.Entries()[1].get());
  EXPECT_EQ(all_failed, 0);
  EXPECT_EQ(pool.Entries()[0]->Failed, 1);
  EXPECT_FALSE(pool.Entries()[0]->Port);
  const ModemPeerLog log = bad.Log();
  EXPECT_EQ(log.commands, std::vector<std::string>(12, "ATX9"));
  EXPECT_EQ(line.drops, 12 + 1) << "one per init attempt on COM1, one for COM2";
  EXPECT_EQ(PoolEvents(), (std::vector<Event>{{1006, {"COM1:"}}}));
  EXPECT_EQ(good.Log().commands, (std::vector<std::string>{"ATZ"}));
  pool.ClosePort(lent);

  // The next call does not begin with the modem that failed; with the other one busy it is still tried.
  ASSERT_EQ(pool.OpenAModemPort(&call, &all_failed), lent);
  EXPECT_EQ(bad.Log().commands.size(), 12u);
  bad.SetScript({});
  ASSERT_EQ(pool.OpenAModemPort(&call, &all_failed), pool.Entries()[0].get());
  EXPECT_EQ(PoolEvents().size(), 1u);
  // Once its port has opened it is first in line again.
  pool.ClosePort(pool.Entries()[0].get());
  pool.ClosePort(lent);
  EXPECT_EQ(pool.Entries()[0]->Failed, 0);
  ASSERT_EQ(pool.OpenAModemPort(&call, &all_failed), pool.Entries()[0].get());
  pool.ClosePort(pool.Entries()[0].get());
  EXPECT_EQ(good.Log().commands.size(), 2u);
}

// No answer at all: event 1005 on the last try; with every modem failed (direct lines do not count)
// the call learns that no port can serve it.
TEST_F(ModemPool, SilentModemFailsTheCall) {
  ModemScript silent;
  silent.default_reply = "";
  ModemPeer peer(silent);
  MapPort("COM1", peer.SlavePath());
  CModemList pool;
  pool.AddModem("COM9", "DIRECT");
  pool.AddModem("COM1", "ATZ");

  const ModemCall call = Call("5551234");
  int all_failed = 7;
  {
    qvnx::sync::ScaledClock clock(kSilenceClock);
    qvnx::sync::ScopedClock use(&clock);
    LineCounter line;
    EXPECT_EQ(pool.OpenAModemPort(&call, &all_failed), nullptr);
    EXPECT_EQ(line.commands, 12) << "4 init attempts on each of 3 tries";
    EXPECT_EQ(line.drops, 12);
  }
  EXPECT_EQ(all_failed, 1);
  EXPECT_EQ(PoolEvents(), (std::vector<Event>{{1005, {"COM1:"}}}));
  EXPECT_EQ(pool.AnyPortOpen(), 0);

  // A failed modem is not passed over for good: when no other serves the call it is tried again.
  peer.SetScript({});
  qvnx::sync::ScaledClock clock(kAnswerClock);
  qvnx::sync::ScopedClock use(&clock);
  EXPECT_EQ(pool.OpenAModemPort(&call, &all_failed), pool.Entries()[1].get());
  EXPECT_EQ(all_failed, 0);
  pool.ClosePort(pool.Entries()[1].get());
}

// A try that fails is repeated without an event; the second try succeeds.
TEST_F(ModemPool, SecondTrySucceedsQuietly) {
  qvnx::sync::ScaledClock clock(kAnswerClock);
  qvnx::sync::ScopedClock use(&clock);
  ModemScript script;
  script.command_replies = {"ERROR\r\n", "ERROR\r\n", "ERROR\r\n", "ERROR\r\n", "OK\r\nERROR\r\n"};
  ModemPeer peer(script);
  MapPort("COM1", peer.SlavePath());
  CModemList pool;
  pool.AddModem("COM1", "ATZ");
  LineCounter line;

  const ModemCall call = Call("5551234");
  int all_failed = 7;
  ModemEntry* lent = pool.OpenAModemPort(&call, &all_failed);
  ASSERT_EQ(lent, pool.Entries()[0].get());
  EXPECT_EQ(peer.Log().commands.size(), 5u);
  EXPECT_EQ(line.commands, 5);
  EXPECT_EQ(line.drops, 5);
  EXPECT_TRUE(PoolEvents().empty());
  pool.ClosePort(lent);
}

// Ports that cannot be opened or set: one event each, the next entry is tried, no retries.
TEST_F(ModemPool, OpenFailuresAreReportedAndSkipped) {
  qvnx::sync::ScaledClock clock(kAnswerClock);
  qvnx::sync::ScopedClock use(&clock);
  ModemPeer held_peer;
  ModemPeer set_peer;
  ModemPeer good;
  MapPort("COM1", held_peer.SlavePath());
  MapPort("COM2", "/dev/no-such-modem");
  MapPort("COM3", "/dev/null");
  MapPort("COM4", "/tmp");
  MapPort("COM6", set_peer.SlavePath());
  MapPort("COM5", good.SlavePath());
  std::unique_ptr<SerialPort> other_program;
  ASSERT_EQ(SerialPort::OpenDevice(held_peer.SlavePath(), other_program), ERROR_SUCCESS);

  CModemList pool;
  for (const char* port : {"COM1", "COM2", "COM3", "COM4", "COM5"}) pool.AddModem(port, "ATZ");
  ModemCall call = Call("5551234");
  int all_failed = 7;
  ModemEntry* lent = pool.OpenAModemPort(&call, &all_failed);
  ASSERT_EQ(lent, pool.Entries()[4].get());
  EXPECT_EQ(all_failed, 0);
  EXPECT_EQ(PoolEvents(), (std::vector<Event>{{1008, {"COM1:"}},
                                              {1007, {"COM2:"}},
                                              {1002, {"COM3:"}},
                                              {1009, {"COM4:", "110"}}}));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pool.Entries()[i]->Failed, 1) << i;
  pool.ClosePort(lent);

  // Line settings the port cannot take: 1003.
  sink_.Clear();
  CModemList one;
  one.AddModem("COM6", "ATZ");
  call.DataBits = 9;
  EXPECT_EQ(one.OpenAModemPort(&call, &all_failed), nullptr);
  EXPECT_EQ(all_failed, 1);
  EXPECT_EQ(PoolEvents(), (std::vector<Event>{{1003, {"COM6:"}}}));
  EXPECT_TRUE(set_peer.Log().commands.empty());
}

// Direct lines: a "COM" number takes exactly that port, with no modem command; "DIRECT" entries serve
// only such numbers; a busy port is not lent twice, and busy modems are not failed ones.
TEST_F(ModemPool, DirectLines) {
  qvnx::sync::ScaledClock clock(kAnswerClock);
  qvnx::sync::ScopedClock use(&clock);
  ModemPeer modem1;
  ModemPeer direct2;
  ModemPeer modem3;
  MapPort("COM1", modem1.SlavePath());
  MapPort("COM2", direct2.SlavePath());
  MapPort("COM3", modem3.SlavePath());
  CModemList pool;
  pool.AddModem("COM1", "ATZ");
  pool.AddModem("COM2", "DIRECT");
  pool.AddModem("COM3", "ATZ");
  ModemEntry* e1 = pool.Entries()[0].get();
  ModemEntry* e2 = pool.Entries()[1].get();
  ModemEntry* e3 = pool.Entries()[2].get();
  int all_failed = 7;
  LineCounter line;

  const ModemCall to_com2 = Call("COM2");
  ASSERT_EQ(pool.OpenAModemPort(&to_com2, &all_failed), e2);
  EXPECT_EQ(all_failed, 7) << "not written for a lent direct port";
  EXPECT_EQ(line.commands, 0) << "nothing is sent on a direct line";
  EXPECT_EQ(line.drops, 1) << "DTR is pulsed on a direct line too";

  EXPECT_EQ(pool.OpenAModemPort(&to_com2, &all_failed), nullptr) << "COM2 is busy";
  EXPECT_EQ(all_failed, 1);
  EXPECT_TRUE(Traced("Handle not set to invalid"));

  const ModemCall to_com3 = Call("COM3");
  ASSERT_EQ(pool.OpenAModemPort(&to_com3, &all_failed), e3);
  EXPECT_EQ(line.commands, 0) << "a COM number is a direct line whatever the init string";
  EXPECT_TRUE(Traced("Selected free port COM3:"));

  const ModemCall phone = Call("5551234");
  ASSERT_EQ(pool.OpenAModemPort(&phone, &all_failed), e1) << "the DIRECT entry is passed over";
  EXPECT_EQ(all_failed, 0);
  EXPECT_EQ(modem1.Log().commands, (std::vector<std::string>{"ATZ"}));

  all_failed = 7;
  EXPECT_EQ(pool.OpenAModemPort(&phone, &all_failed), nullptr) << "every modem is busy";
  EXPECT_EQ(all_failed, 0) << "busy is not failed: the call waits for a port";

  const ModemCall to_com4 = Call("COM4");
  EXPECT_EQ(pool.PortExists(&to_com4), 0);
  EXPECT_EQ(pool.OpenAModemPort(&to_com4, &all_failed), nullptr);
  EXPECT_EQ(all_failed, 1);

  EXPECT_EQ(pool.AnyPortOpen(), 1);
  for (ModemEntry* e : {e1, e2, e3}) pool.ClosePort(e);
  EXPECT_EQ(pool.AnyPortOpen(), 0);
  EXPECT_TRUE(PoolEvents().empty());
}

TEST_F(ModemPool, ConfiguredModemsFillThePool) {
  CModemList pool;
  AddConfiguredModems("COM1~COM2", "AT&F~DIRECT", pool);
  ASSERT_EQ(pool.Entries().size(), 2u);
  EXPECT_EQ(pool.Entries()[0]->PortName, "COM1:");
  EXPECT_EQ(pool.Entries()[0]->InitString, "AT&F");
  EXPECT_EQ(pool.Entries()[1]->PortName, "COM2:");
  EXPECT_TRUE(pool.Entries()[1]->IsDirect());
  EXPECT_EQ(pool.Entries()[1]->Handle(), kInvalidPortHandle);
  EXPECT_EQ(pool.Entries()[1]->WorkerThread, nullptr);
}

}  // namespace
