/*
 * Hands out job indexes from one shared atomic counter, so a fast thread simply takes more jobs.
 */
#include "QVNXGateway/flow/side_by_side.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

void RunSideBySide(size_t count, size_t threads, const std::function<void(size_t)>& job) {
  std::atomic<size_t> next{0};
  const auto work = [&] {
    for (size_t i; (i = next.fetch_add(1)) < count;) job(i);
  };
  std::vector<std::thread> helpers;
  const size_t wanted = std::min(count, std::max<size_t>(threads, 1));
  // Starts at 1 because the calling thread works too: 8 jobs on 4 threads start three helpers.
  for (size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // the threads already running take the rest
    }
  }
  work();
  for (std::thread& helper : helpers) helper.join();
}
