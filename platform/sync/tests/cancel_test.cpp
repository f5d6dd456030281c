/*
 * Follows one thread through nested cancel scopes, using fake time to tell a full pause from one
 * cut short.
 */
#include "platform/sync/cancel.h"

#include <gtest/gtest.h>

#include "platform/sync/clock.h"

namespace qvnx::sync {
namespace {

// A cancel reaches only the thread that named the event, and only while its scope lives.
TEST(Cancel, ScopesNameTheEventPerThreadAndNest) {
  FakeClock clock;
  ScopedClock use(&clock);
  Event stop;
  Event other;
  EXPECT_FALSE(CancelScopeSet());
  // Without a scope this is a plain sleep, which reports no cancel.
  EXPECT_FALSE(SleepUnlessCancelled(50));
  {
    const CancelScope outer(&stop);
    EXPECT_TRUE(CancelScopeSet());
    EXPECT_FALSE(CancelRequested());
    const uint64_t before = clock.MonotonicMs();
    EXPECT_FALSE(SleepUnlessCancelled(500)) << "not set: the whole pause";
    EXPECT_EQ(clock.MonotonicMs() - before, 500u);
    stop.Set();
    EXPECT_TRUE(CancelRequested());
    // The event is already set, so the wait returns before the fake clock advances.
    EXPECT_TRUE(SleepUnlessCancelled(60000));
    EXPECT_EQ(clock.MonotonicMs() - before, 500u) << "a cancelled pause takes no time";
    {
      const CancelScope inner(&other);
      EXPECT_FALSE(CancelRequested());
      {
        // A null scope hides the outer events until it ends.
        const CancelScope none(nullptr);
        EXPECT_FALSE(CancelScopeSet());
      }
    }
    EXPECT_TRUE(CancelRequested()) << "the outer event is back";
    EXPECT_TRUE(stop.IsSet()) << "seeing the cancel leaves the event set for everyone else";
  }
  // `stop` is still set, but the thread no longer names it.
  EXPECT_FALSE(CancelRequested());
}

}  // namespace
}  // namespace qvnx::sync
