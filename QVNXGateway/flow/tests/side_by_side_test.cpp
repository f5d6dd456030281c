#include "QVNXGateway/flow/side_by_side.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

TEST(SideBySide, EveryJobRunsOnceOnAtMostTheGivenThreads) {
  struct Case {
    size_t count;
    size_t threads;
  } cases[] = {{0, 4}, {1, 8}, {5, 1}, {5, 0}, {3, 8}, {40, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " jobs on " << c.threads << " threads");
    std::vector<std::atomic<int>> runs(c.count);
    std::mutex mu;
    std::set<std::thread::id> threads;
    RunSideBySide(c.count, c.threads, [&](size_t i) {
      runs[i].fetch_add(1);
      std::lock_guard<std::mutex> g(mu);
      threads.insert(std::this_thread::get_id());
    });
    for (size_t i = 0; i < c.count; ++i) EXPECT_EQ(runs[i].load(), 1) << "job " << i;
    EXPECT_LE(threads.size(), std::max<size_t>(c.threads, 1));
    // A single job or a single thread stays on the calling thread.
    if (c.count == 1 || c.threads <= 1) {
      for (const std::thread::id& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    }
  }
}

TEST(SideBySide, JobsRunAtTheSameTime) {
  // Each job waits until all four are running: one after the other, none would ever see the others.
  constexpr size_t kJobs = 4;
  std::mutex mu;
  std::condition_variable cv;
  size_t inside = 0;
  std::atomic<int> metAll{0};
  RunSideBySide(kJobs, kJobs, [&](size_t) {
    std::unique_lock<std::mutex> lock(mu);
    ++inside;
    cv.notify_all();
    if (cv.wait_for(lock, std::chrono::seconds(30), [&] { return inside == kJobs; })) metAll.fetch_add(1);
  });
  EXPECT_EQ(metAll.load(), static_cast<int>(kJobs));
}

}  // namespace
