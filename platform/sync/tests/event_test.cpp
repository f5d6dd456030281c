#include "platform/sync/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace qvnx::sync {
namespace {

TEST(Event, ManualStaysSetAutoResetsOnWait) {
  FakeClock clock;
  ScopedClock scoped(&clock);
  Event manual(ResetMode::kManual), autoev(ResetMode::kAuto);
  manual.Set();
  autoev.Set();
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(manual.Wait(0));
  EXPECT_TRUE(autoev.Wait(0));
  EXPECT_FALSE(autoev.Wait(0));
  manual.Reset();
  EXPECT_FALSE(manual.IsSet());
}

TEST(Event, TimedOutWaitAdvancesFakeClock) {
  FakeClock clock;
  ScopedClock scoped(&clock);
  Event e;
  uint64_t before = clock.MonotonicMs();
  EXPECT_FALSE(e.Wait(60000));
  EXPECT_EQ(clock.MonotonicMs() - before, 60000u);
}

TEST(Event, WaitForAnyReturnsLowestSetIndex) {
  Event stop, pause, cont;
  cont.Set();
  pause.Set();
  EXPECT_EQ(WaitForAny({&stop, &pause, &cont}, 0), 1);
  stop.Set();
  EXPECT_EQ(WaitForAny({&stop, &pause, &cont}, 0), 0);
  Event a, b;
  FakeClock clock;
  ScopedClock scoped(&clock);
  EXPECT_EQ(WaitForAny({&a, &b}, 10), kWaitTimeout);
}

TEST(Event, SetFromAnotherThreadWakesWaiter) {
  Event e;
  std::thread t([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    e.Set();
  });
  EXPECT_TRUE(e.Wait(kInfinite));
  t.join();
}

TEST(Event, ScaledClockShortensWaits) {
  ScaledClock clock(1000.0);
  ScopedClock scoped(&clock);
  Event e;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(e.Wait(60000));  // 60 s of service time, 60 ms real
  auto real = std::chrono::steady_clock::now() - start;
  EXPECT_LT(real, std::chrono::seconds(5));
}

}  // namespace
}  // namespace qvnx::sync
