/*
 * Checks the poll limit in fake time and mutual exclusion with real threads.
 */
#include "platform/sync/busy_flag.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/sync/clock.h"

namespace qvnx::sync {
namespace {

TEST(BusyFlag, TimedOutAcquireFailsAfterItsPolls) {
  FakeClock clock;
  ScopedClock scoped(&clock);
  BusyFlag flag;
  ASSERT_TRUE(flag.Acquire());
  uint64_t before = clock.MonotonicMs();
  EXPECT_FALSE(flag.Acquire());
  // 1000 polls of 10 ms each move the fake clock by 10000 ms.
  EXPECT_EQ(clock.MonotonicMs() - before, 1000u * 10u);
  {
    BusyLock lock(flag, 5);
    EXPECT_FALSE(lock.owns());
  }
  // The failed BusyLock did not release the flag, so the first Acquire() still needs its own
  // release.
  flag.Release();
  {
    BusyLock lock(flag);
    EXPECT_TRUE(lock.owns());
  }
  EXPECT_TRUE(flag.TryAcquire());
}

TEST(BusyFlag, GuardsACounterAcrossThreads) {
  BusyFlag flag;
  int counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        BusyLock lock(flag, 100000);
        ASSERT_TRUE(lock.owns());
        ++counter;
      }
    });
  }
  for (auto& t : threads) t.join();
  // 4 threads times 200 increments; the plain int relies on the flag alone.
  EXPECT_EQ(counter, 800);
}

}  // namespace
}  // namespace qvnx::sync
