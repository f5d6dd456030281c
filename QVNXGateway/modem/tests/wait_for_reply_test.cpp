/*
 * Feeds bytes into one end of a pseudo-terminal pair and checks what CModemList::WaitForReply
 * makes of them at the other: the 1-based index of the expected answer found, or 0 on time-out.
 * Time is read from a fake clock, so a wait of 5000 ms need not last that long in reality. Each
 * case uses its own clock, terminal pair and port, so no bytes left over can reach the next one.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "QVNXGateway/modem/modem_list.h"
#include "platform/base/win32_error.h"
#include "platform/sync/clock.h"
#include "tests/support/pty_pair.h"

namespace {

using qvnx::serial::SerialPort;

// The answer is in the port's queue before the wait starts, so a fake clock drives the wait.
TEST(WaitForReply, IndexOfTheAnswer) {
  // The fourth case shows that reading ends with the matching byte: of the 11 bytes queued,
  // "OK\r\n" takes 4 and the 7 of "ERROR\r\n" stay for a later read.
  const struct {
    const char* label;
    std::string answer;
    std::string_view expected[2];
    int want;
    uint32_t left;  // bytes still queued afterwards
  } cases[] = {
      {"ok", "OK\r\n", {"OK\r\n", "ERROR\r\n"}, 1, 0},
      {"error", "ERROR\r\n", {"OK\r\n", "ERROR\r\n"}, 2, 0},
      {"noise first", "ATZ\r\r\nOK\r\n", {"OK\r\n", "ERROR\r\n"}, 1, 0},
      {"stops at the first complete answer", "OK\r\nERROR\r\n", {"OK\r\n", "ERROR\r\n"}, 1, 7},
      {"both complete at one byte: the last listed wins", "OK\r\n", {"OK\r\n", "K\r\n"}, 2, 0},
      {"nothing expected arrives", "RING\r\n", {"OK\r\n", "ERROR\r\n"}, 0, 0},
      {"silence", "", {"OK\r\n", "ERROR\r\n"}, 0, 0},
  };
  for (const auto& c : cases) {
    qvnx::sync::FakeClock clock;
    qvnx::sync::ScopedClock use(&clock);
    qvnx::testing::PtyPair pty;
    std::unique_ptr<SerialPort> port;
    ASSERT_EQ(SerialPort::OpenDevice(pty.SlavePath(), port), ERROR_SUCCESS);
    ASSERT_EQ(port->SetState({9600, 8, qvnx::serial::Parity::kNone, qvnx::serial::StopBits::kOne}), ERROR_SUCCESS);
    ASSERT_TRUE(pty.WriteMaster(c.answer));
    qvnx::serial::QueueStatus q;
    // Delivery through the terminal takes real time, which the fake clock does not measure, hence
    // the real sleeps: up to 2000 polls of 500 microseconds, about a second.
    for (int i = 0; i < 2000; ++i) {
      ASSERT_EQ(port->ClearErrors(&q), ERROR_SUCCESS);
      if (q.in_queue == c.answer.size()) break;
      ::usleep(500);
    }
    ASSERT_EQ(q.in_queue, c.answer.size()) << c.label;

    const uint64_t before = clock.MonotonicMs();
    EXPECT_EQ(CModemList::WaitForReply(*port, 5000, {c.expected[0], c.expected[1]}), c.want) << c.label;
    ASSERT_EQ(port->ClearErrors(&q), ERROR_SUCCESS);
    EXPECT_EQ(q.in_queue, c.left) << c.label;
    if (c.want == 0) {
      EXPECT_GE(clock.MonotonicMs() - before, 5000u) << c.label;
    } else {
      EXPECT_LT(clock.MonotonicMs() - before, 5000u) << c.label;
    }
  }
}

// The time-out holds when the tick counter wraps during the wait.
TEST(WaitForReply, TimeOutAcrossTheTickWrap) {
  // The low 32 bits of the clock wrap about a second into the 5000 ms wait. MonotonicMs is kept in
  // 64 bits here, so the difference below stays true across the wrap.
  qvnx::sync::FakeClock clock(1700000000, 0xFFFFFFFFull - 1000);
  qvnx::sync::ScopedClock use(&clock);
  qvnx::testing::PtyPair pty;
  std::unique_ptr<SerialPort> port;
  ASSERT_EQ(SerialPort::OpenDevice(pty.SlavePath(), port), ERROR_SUCCESS);
  const uint64_t before = clock.MonotonicMs();
  EXPECT_EQ(CModemList::WaitForReply(*port, 5000, {"OK\r\n"}), 0);
  const uint64_t waited = clock.MonotonicMs() - before;
  EXPECT_GE(waited, 5000u);
  EXPECT_LT(waited, 5100u);
}

}  // namespace
