/*
 * Checks waiting, injected start failures and thread ids on real threads.
 */
#include "platform/sync/thread.h"

#include <gtest/gtest.h>

namespace qvnx::sync {
namespace {

TEST(Thread, WaitSeesTheEnd) {
  Event go;
  auto t = Thread::Start([&] { go.Wait(kInfinite); });
  ASSERT_NE(t, nullptr);
  // The worker is blocked on `go`, so this wait must run out.
  EXPECT_FALSE(t->Wait(10));
  EXPECT_FALSE(t->Finished());
  go.Set();
  EXPECT_TRUE(t->Wait(kInfinite));
  EXPECT_TRUE(t->Finished());
}

TEST(Thread, InjectedStartFailure) {
  // The first start uses up the single injected failure; the second succeeds.
  FailThreadStartsForTest(1);
  EXPECT_EQ(Thread::Start([] {}), nullptr);
  auto t = Thread::Start([] {});
  ASSERT_NE(t, nullptr);
  t->Join();
}

TEST(Thread, IdsAreKnownInsideTheThread) {
  uint32_t inside = 0;
  auto t = Thread::Start([&] { inside = CurrentThreadId(); });
  ASSERT_NE(t, nullptr);
  t->Join();
  EXPECT_EQ(inside, t->Id());
  EXPECT_NE(CurrentThreadId(), t->Id());
}

}  // namespace
}  // namespace qvnx::sync
