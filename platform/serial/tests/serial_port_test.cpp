/*
 * Runs SerialPort against pseudo-terminals: the port opens the slave end, and the test watches or
 * feeds the master end. Where a pseudo-terminal cannot show an effect, such as a kept parity
 * setting, a failing ioctl or working modem lines, a SysCalls subclass is installed for the scope
 * and records, replays or replaces chosen ioctls. The port fetches the current SysCalls for each
 * operation, so a replacement also affects a port that is already open. Time-outs run on a fake
 * clock.
 */
#include "platform/serial/serial_port.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "platform/base/win32_error.h"
#include "platform/registry/registry.h"
#include "platform/serial/port_names.h"
#include "platform/serial/sys_calls.h"
#include "platform/sync/clock.h"
#include "tests/support/pty_pair.h"
#include "tests/support/temp_root.h"

namespace {

using qvnx::serial::LineSettings;
using qvnx::serial::Parity;
using qvnx::serial::QueueStatus;
using qvnx::serial::SerialPort;
using qvnx::serial::StopBits;
using qvnx::testing::PtyPair;

// A failed open is only recorded here and yields a null pointer, so callers assert on the result
// before using it.
std::unique_ptr<SerialPort> OpenOrDie(const std::string& path) {
  std::unique_ptr<SerialPort> port;
  EXPECT_EQ(SerialPort::OpenDevice(path, port), ERROR_SUCCESS) << path;
  return port;
}

// Both ends of a pseudo-terminal answer with the slave's line settings, so this reads what the
// port has set without going through SysCalls.
termios2 MasterView(const PtyPair& pty) {
  termios2 t{};
  EXPECT_EQ(::ioctl(pty.MasterFd(), TCGETS2, &t), 0);
  return t;
}

TEST(SerialPort, OpenIsExclusiveAndMapsFailures) {
  PtyPair pty;
  std::unique_ptr<SerialPort> first = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(first);

  std::unique_ptr<SerialPort> second;
  EXPECT_EQ(SerialPort::OpenDevice(pty.SlavePath(), second), qvnx::serial::kErrorPortInUse);
  EXPECT_FALSE(second);
  // Destroying the port closes its descriptor and with it drops the lock that refused the second
  // open.
  first.reset();
  EXPECT_EQ(SerialPort::OpenDevice(pty.SlavePath(), second), ERROR_SUCCESS) << "a closed port opens again";

  struct {
    const char* path;
    uint32_t rc;
  } const failures[] = {
      {"/dev/no-such-serial-device", qvnx::serial::kErrorDeviceNotExist},
      {"/tmp", qvnx::serial::kErrorOpenFailed},
  };
  // A missing path fails with ENOENT, and a directory opened for writing fails with EISDIR; each
  // must reach its own error code and leave no port behind.
  for (const auto& f : failures) {
    std::unique_ptr<SerialPort> port;
    EXPECT_EQ(SerialPort::OpenDevice(f.path, port), f.rc) << f.path;
    EXPECT_FALSE(port) << f.path;
  }
}

TEST(SerialPort, OpenByPortNameThroughTheRegistry) {
  qvnx::testing::TempRoot root;
  PtyPair pty;
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, qvnx::serial::kSerialCommKey), ERROR_SUCCESS);
  // The value name is the device path and the text is the port name, so COM7 leads to the
  // pseudo-terminal.
  ASSERT_EQ(key.SetString(pty.SlavePath(), "COM7"), ERROR_SUCCESS);
  ASSERT_EQ(key.SetString("/dev/null", "COM8"), ERROR_SUCCESS);

  std::unique_ptr<SerialPort> port;
  ASSERT_EQ(SerialPort::Open("COM7", port), ERROR_SUCCESS);
  EXPECT_EQ(port->DevicePath(), pty.SlavePath());

  // A device that is no terminal opens, but has no line settings.
  std::unique_ptr<SerialPort> null_port;
  // /dev/null can be opened and locked, and the refused TIOCEXCL is ignored; only GetState meets
  // ENOTTY, which maps to ERROR_INVALID_FUNCTION.
  ASSERT_EQ(SerialPort::Open("COM8", null_port), ERROR_SUCCESS);
  LineSettings s;
  EXPECT_EQ(null_port->GetState(s), ERROR_INVALID_FUNCTION);

  // `port` still holds COM7 here, so this also shows that a failed Open empties the pointer it is
  // given.
  EXPECT_EQ(SerialPort::Open("LPT1", port), qvnx::serial::kErrorDeviceNotExist);
  EXPECT_FALSE(port);
}

// Passes every call to the system and keeps the last line settings written; with `replay` set, a read of
// the settings gives them back (a device that keeps everything it is given).
class RecordingSysCalls : public qvnx::serial::SysCalls {
 public:
  int Ioctl(int fd, unsigned long request, void* arg) override {
    // Answers without asking the system, because a pseudo-terminal would have altered data size
    // and parity. Before the first write there is nothing to replay, and the read goes through.
    if (request == qvnx::serial::kIoctlGetState && replay && written) {
      *static_cast<termios2*>(arg) = last;
      return 0;
    }
    if (request == qvnx::serial::kIoctlSetState) {
      // Copied before the call is passed on, so it holds the port's request and not what the
      // driver made of it.
      last = *static_cast<const termios2*>(arg);
      written = true;
    }
    // The qualified name calls the base version; an unqualified call would recurse into this
    // override.
    return SysCalls::Ioctl(fd, request, arg);
  }
  bool replay = false;
  bool written = false;
  termios2 last{};
};

// Restores the system calls at the end of the scope, also when a failed ASSERT returns early. It
// must be declared after the object it installs, so that the pointer is withdrawn before that
// object is destroyed. Scopes do not nest: the end of an inner one restores the system calls, not
// the outer replacement.
class ScopedSysCalls {
 public:
  explicit ScopedSysCalls(qvnx::serial::SysCalls* calls) { qvnx::serial::SetSysCallsForTest(calls); }
  ~ScopedSysCalls() { qvnx::serial::SetSysCallsForTest(nullptr); }
};

// Every speed, parity, data size and stop setting: the request made of the line, what the other end of a
// pseudo-terminal sees of it (a pseudo-terminal keeps speed, stop bits, CMSPAR and PARODD but forces 8
// data bits without parity), and the settings read back from a device that keeps them all.
TEST(SerialPort, SettingsAreAppliedAndReadBack) {
  PtyPair pty;
  std::unique_ptr<SerialPort> port = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(port);
  RecordingSysCalls record;
  ScopedSysCalls use(&record);

  struct Row {
    LineSettings s;
    tcflag_t cbaud;  // the speed code of the request
  };
  std::vector<Row> rows;
  const struct {
    uint32_t baud;
    tcflag_t cbaud;
  } speeds[] = {{300, B300},     {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},
                {14400, BOTHER}, {19200, B19200}, {28800, BOTHER}, {57600, B57600},   {115200, B115200},
                {7200, BOTHER}};
  // 11 speeds with 5 parities and 2 size and stop pairs make 110 rows; the two rows added below
  // bring in 5 and 6 data bits. 7200, 14400 and 28800 have no classic code and must be requested
  // as BOTHER.
  for (const auto& sp : speeds) {
    for (Parity parity : {Parity::kNone, Parity::kOdd, Parity::kEven, Parity::kMark, Parity::kSpace}) {
      rows.push_back({{sp.baud, 7, parity, StopBits::kOne}, sp.cbaud});
      rows.push_back({{sp.baud, 8, parity, StopBits::kTwo}, sp.cbaud});
    }
  }
  // One and a half stop bits are valid only with five data bits, so this setting needs a row of
  // its own.
  rows.push_back({{2400, 5, Parity::kNone, StopBits::kOneAndHalf}, B2400});
  rows.push_back({{2400, 6, Parity::kEven, StopBits::kOne}, B2400});

  for (const Row& r : rows) {
    const std::string label = std::to_string(r.s.baud) + " " + std::to_string(r.s.data_bits) + " parity " +
                              std::to_string(static_cast<int>(r.s.parity)) + " stop " +
                              std::to_string(static_cast<int>(r.s.stop_bits));
    // Replay is off for the write, so that SetState starts from the real state of the
    // pseudo-terminal, and for the first read back below.
    record.replay = false;
    ASSERT_EQ(port->SetState(r.s), ERROR_SUCCESS) << label;

    // The request, decoded independently of the layer.
    const termios2& q = record.last;
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    const bool parity_on = r.s.parity != Parity::kNone;
    // Mark and space share CMSPAR, odd and mark share PARODD. Even parity is therefore the case
    // with PARENB alone.
    const bool sticky = r.s.parity == Parity::kMark || r.s.parity == Parity::kSpace;
    const bool odd = r.s.parity == Parity::kOdd || r.s.parity == Parity::kMark;
    EXPECT_EQ(q.c_cflag & CBAUD, r.cbaud) << label;
    EXPECT_EQ(q.c_cflag & CIBAUD, 0u) << label << ": input speed follows output speed";
    EXPECT_EQ(q.c_ospeed, r.s.baud) << label;
    EXPECT_EQ(q.c_cflag & CSIZE, kSizes[r.s.data_bits - 5]) << label;
    EXPECT_EQ((q.c_cflag & PARENB) != 0, parity_on) << label;
    EXPECT_EQ((q.c_cflag & CMSPAR) != 0, sticky) << label;
    EXPECT_EQ((q.c_cflag & PARODD) != 0, odd) << label;
    EXPECT_EQ((q.c_cflag & CSTOPB) != 0, r.s.stop_bits != StopBits::kOne) << label;
    EXPECT_EQ(q.c_cflag & CRTSCTS, 0u) << label;
    EXPECT_EQ(q.c_cflag & (CLOCAL | CREAD | HUPCL), static_cast<tcflag_t>(CLOCAL | CREAD | HUPCL)) << label;
    EXPECT_EQ(q.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP | INPCK), 0u) << label;
    EXPECT_EQ(q.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << label;
    EXPECT_EQ(q.c_oflag & OPOST, 0u) << label;
    EXPECT_EQ(q.c_cc[VMIN], 0) << label;
    EXPECT_EQ(q.c_cc[VTIME], 0) << label;
    EXPECT_EQ(q.c_cc[VSTART], 17) << label;
    EXPECT_EQ(q.c_cc[VSTOP], 19) << label;

    // What the other end of the pseudo-terminal sees.
    termios2 t = MasterView(pty);
    EXPECT_EQ(t.c_cflag & CBAUD, r.cbaud) << label;
    EXPECT_EQ(t.c_ospeed, r.s.baud) << label;
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, sticky) << label;
    EXPECT_EQ((t.c_cflag & PARODD) != 0, odd) << label;
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, r.s.stop_bits != StopBits::kOne) << label;
    EXPECT_EQ(t.c_lflag & (ECHO | ICANON), 0u) << label;
    LineSettings back;
    ASSERT_EQ(port->GetState(back), ERROR_SUCCESS) << label;
    // Only the speed is compared: a row with 7 data bits and even parity would read back from the
    // pseudo-terminal as 8 and none.
    EXPECT_EQ(back.baud, r.s.baud) << label;

    // The next read returns the recorded request, so all four settings have to survive the way
    // through ApplySettings and ReadSettings.
    record.replay = true;
    ASSERT_EQ(port->GetState(back), ERROR_SUCCESS) << label;
    EXPECT_EQ(back, r.s) << label;
  }
}

TEST(SerialPort, BadSettingsLeaveTheLineAlone) {
  PtyPair pty;
  std::unique_ptr<SerialPort> port = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(port);
  // Eight data bits without parity is what a pseudo-terminal keeps, so the whole struct can be
  // compared without a replay.
  const LineSettings good{2400, 8, Parity::kNone, StopBits::kTwo};
  ASSERT_EQ(port->SetState(good), ERROR_SUCCESS);
  // Each row breaks one rule. The casts give enum values that match no enumerator and must be
  // caught by the switches in the validation.
  const LineSettings bad[] = {
      {0, 8, Parity::kNone, StopBits::kOne},
      {2400, 4, Parity::kNone, StopBits::kOne},
      {2400, 9, Parity::kNone, StopBits::kOne},
      {2400, 8, Parity::kNone, StopBits::kOneAndHalf},
      {2400, 8, static_cast<Parity>(5), StopBits::kOne},
      {2400, 8, Parity::kNone, static_cast<StopBits>(3)},
  };
  for (const LineSettings& b : bad) {
    EXPECT_EQ(port->SetState(b), ERROR_INVALID_PARAMETER) << b.baud << " " << b.data_bits;
    // Read after each refusal, so a partly applied setting would show at the row that caused it.
    LineSettings back;
    ASSERT_EQ(port->GetState(back), ERROR_SUCCESS);
    EXPECT_EQ(back, good);
  }
}

// A pseudo-terminal has no modem control lines: DTR is emulated by the hang-up speed, which the master
// sees; RTS cannot be emulated.
TEST(SerialPort, DtrDropIsSeenAsHangUpSpeedOnAPseudoTerminal) {
  PtyPair pty;
  std::unique_ptr<SerialPort> port = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(port);
  // A speed set through BOTHER is the harder one to restore: the number has to come back along
  // with the code.
  ASSERT_EQ(port->SetState({14400, 8, Parity::kNone, StopBits::kTwo}), ERROR_SUCCESS);

  // Starts at a value other than 0, so that the hang-up speed cannot be mistaken for an untouched
  // variable.
  uint32_t speed = 1;
  ASSERT_EQ(port->SetDtr(false), ERROR_SUCCESS);
  ASSERT_TRUE(pty.SlaveSpeed(speed));
  EXPECT_EQ(speed, 0u);
  ASSERT_EQ(port->SetDtr(false), ERROR_SUCCESS);  // dropping twice keeps the speed to restore
  ASSERT_EQ(port->SetDtr(true), ERROR_SUCCESS);
  ASSERT_TRUE(pty.SlaveSpeed(speed));
  EXPECT_EQ(speed, 14400u);
  LineSettings back;
  ASSERT_EQ(port->GetState(back), ERROR_SUCCESS);
  EXPECT_EQ(back, (LineSettings{14400, 8, Parity::kNone, StopBits::kTwo}));
  ASSERT_EQ(port->SetDtr(true), ERROR_SUCCESS);  // raising a raised DTR changes nothing
  ASSERT_TRUE(pty.SlaveSpeed(speed));
  EXPECT_EQ(speed, 14400u);

  // With no modem lines the RTS request is refused by the device, and that refusal is reported as
  // not supported.
  EXPECT_EQ(port->SetRts(false), qvnx::serial::kErrorNotSupported);
  EXPECT_EQ(port->ClearBreak(), ERROR_SUCCESS);
}

TEST(SerialPort, ReadWriteQueueAndPurge) {
  PtyPair pty;
  std::unique_ptr<SerialPort> port = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(port);
  ASSERT_EQ(port->SetState({9600, 8, Parity::kNone, StopBits::kOne}), ERROR_SUCCESS);

  char buffer[64];
  // A starting value other than 0 proves that Read sets the count even when there is no data.
  uint32_t got = 99;
  ASSERT_EQ(port->Read(buffer, sizeof buffer, got), ERROR_SUCCESS);
  EXPECT_EQ(got, 0u) << "a read never waits";

  uint32_t written = 0;
  ASSERT_EQ(port->Write("AT&F\r", written), ERROR_SUCCESS);
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(pty.ReadMaster(1000), "AT&F\r") << "raw output: CR is not turned into anything";

  // Asks for the queue length afresh at each call. ClearErrors reads counters only, so polling
  // consumes no input.
  auto queued = [&] {
    QueueStatus q;
    EXPECT_EQ(port->ClearErrors(&q), ERROR_SUCCESS);
    return q.in_queue;
  };
  ASSERT_TRUE(pty.WriteMaster("OK\r\n"));
  // Bytes written to the master reach the slave's queue with a delay. The loop polls up to 1000
  // times, 1 ms apart, and the assertion after it reports a queue that never filled.
  for (int i = 0; i < 1000 && queued() < 4; ++i) ::usleep(1000);
  ASSERT_EQ(queued(), 4u);
  // Takes two of the four queued bytes, so that CR and LF stay behind for the purge to remove.
  ASSERT_EQ(port->Read(buffer, 2, got), ERROR_SUCCESS);
  EXPECT_EQ(std::string(buffer, got), "OK");
  EXPECT_EQ(queued(), 2u);

  ASSERT_EQ(port->Purge(true, true), ERROR_SUCCESS);
  EXPECT_EQ(queued(), 0u);
  ASSERT_EQ(port->Read(buffer, sizeof buffer, got), ERROR_SUCCESS);
  EXPECT_EQ(got, 0u);
}

TEST(SerialPort, WriteGivesUpAfterItsTimeOut) {
  // Write takes its time and its pauses from the sync layer, so the 5000 ms are spent on this
  // clock. It is declared before the scope that installs it and therefore outlives it.
  qvnx::sync::FakeClock clock;
  qvnx::sync::ScopedClock use(&clock);
  PtyPair pty;  // nobody reads the master: the slave's output fills up
  std::unique_ptr<SerialPort> port = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(port);
  ASSERT_EQ(port->SetState({9600, 8, Parity::kNone, StopBits::kOne}), ERROR_SUCCESS);
  port->SetWriteTimeout(5000);
  // 4 << 20 is 4,194,304 bytes, far more than the pseudo-terminal buffers, so Write has to stall
  // part of the way.
  const std::string big(4 << 20, 'x');
  uint32_t written = 0;
  const uint64_t before = clock.MonotonicMs();
  EXPECT_EQ(port->Write(big, written), ERROR_TIMEOUT);
  // The bytes accepted before the stall are still reported along with the time-out.
  EXPECT_GT(written, 0u);
  EXPECT_LT(written, big.size());
  EXPECT_GE(clock.MonotonicMs() - before, 5000u);
}

// Fails one kind of ioctl with EIO, passes everything else to the system.
class FailingIoctl : public qvnx::serial::SysCalls {
 public:
  // Result and errno are given separately, so the same class can fail a request (-1, EIO) or
  // pretend that it worked (0, 0).
  FailingIoctl(unsigned long request, int result, int error) : request_(request), result_(result), error_(error) {}
  int Ioctl(int fd, unsigned long request, void* arg) override {
    if (request == request_) {
      // Counts matching requests only, which lets a test prove that the call was really made.
      ++calls;
      errno = error_;
      return result_;
    }
    return SysCalls::Ioctl(fd, request, arg);
  }
  int calls = 0;

 private:
  unsigned long request_;
  int result_;
  int error_;
};

TEST(SerialPort, FailuresOfTheLineSettingCallsAreReported) {
  PtyPair pty;
  std::unique_ptr<SerialPort> port = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(port);
  {
    // SetState reads the current settings before it changes them, so a failing read stops both
    // calls. EIO has no entry of its own in the errno mapping and comes out as kErrorGenFailure.
    FailingIoctl fail(qvnx::serial::kIoctlGetState, -1, EIO);
    ScopedSysCalls use(&fail);
    LineSettings s;
    EXPECT_EQ(port->GetState(s), qvnx::serial::kErrorGenFailure);
    EXPECT_EQ(port->SetState({2400, 7, Parity::kEven, StopBits::kOne}), qvnx::serial::kErrorGenFailure);
  }
  {
    // Here the read succeeds and only the write is refused, which covers the second failure path
    // in SetState.
    FailingIoctl fail(qvnx::serial::kIoctlSetState, -1, EIO);
    ScopedSysCalls use(&fail);
    EXPECT_EQ(port->SetState({2400, 7, Parity::kEven, StopBits::kOne}), qvnx::serial::kErrorGenFailure);
  }
}

// On a line with modem control the DTR call works and the speed is not touched.
TEST(SerialPort, RealModemControlIsUsedWhenThereIsSome) {
  PtyPair pty;
  std::unique_ptr<SerialPort> port = OpenOrDie(pty.SlavePath());
  ASSERT_TRUE(port);
  ASSERT_EQ(port->SetState({2400, 7, Parity::kEven, StopBits::kOne}), ERROR_SUCCESS);
  // SetDtr(false) sends this request. A result of 0 makes the port believe in working modem lines,
  // so it must not go on to the emulation.
  FailingIoctl modem_lines(qvnx::serial::kIoctlModemBitsClear, 0, 0);  // "succeeds"
  ScopedSysCalls use(&modem_lines);
  ASSERT_EQ(port->SetDtr(false), ERROR_SUCCESS);
  EXPECT_EQ(modem_lines.calls, 1);
  uint32_t speed = 0;
  // An emulated drop would have set B0 and shown a speed of 0; 2400 proves that it was skipped.
  ASSERT_TRUE(pty.SlaveSpeed(speed));
  EXPECT_EQ(speed, 2400u);
}

}  // namespace
