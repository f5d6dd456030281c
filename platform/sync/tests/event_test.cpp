#include "platform/sync/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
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

// The system clock, counting the waits that have begun: another thread can act once a waiter waits.
class WaitCountingClock final : public Clock {
 public:
  uint64_t MonotonicMs() override { return system_.MonotonicMs(); }
  time_t Now() override { return system_.Now(); }
  void SleepMs(uint32_t ms) override { system_.SleepMs(ms); }
  bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, uint32_t ms,
               const std::function<bool()>& ready) override {
    waits_.fetch_add(1);
    waits_.notify_all();
    return system_.WaitFor(cv, lock, ms, ready);
  }
  // Returns once a wait has begun.
  void WaitForAWaiter() { waits_.wait(0); }

 private:
  SystemClock system_;
  std::atomic<int> waits_{0};
};

TEST(Event, SetFromAnotherThreadWakesWaiter) {
  WaitCountingClock clock;
  ScopedClock scoped(&clock);
  Event e;
  std::thread t([&] {
    clock.WaitForAWaiter();  // the main thread waits on the event (its lock is taken only once it waits)
    e.Set();
  });
  EXPECT_TRUE(e.Wait(60000));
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
