/*
 * Starts threads whose end is signalled by an event, which allows timed waits that std::thread
 * lacks.
 */
#include "platform/sync/thread.h"

#include <system_error>

namespace qvnx::sync {

namespace {

std::atomic<int> g_fail_starts{0};
std::atomic<uint32_t> g_next_id{1};
thread_local uint32_t t_id = 0;

}  // namespace

uint32_t CurrentThreadId() {
  if (t_id == 0) t_id = g_next_id.fetch_add(1);
  return t_id;
}

void FailThreadStartsForTest(int count) { g_fail_starts.store(count); }

std::unique_ptr<Thread> Thread::Start(std::function<void()> fn) {
  int fails = g_fail_starts.load();
  while (fails > 0) {
    // A failed exchange reloads `fails`, so concurrent starts each use up one injected failure.
    if (g_fail_starts.compare_exchange_weak(fails, fails - 1)) return nullptr;
  }
  std::unique_ptr<Thread> t(new Thread());
  // Set before the thread starts, because the lambda copies it into t_id.
  t->id_ = g_next_id.fetch_add(1);
  Thread* raw = t.get();
  try {
    raw->thread_ = std::thread([raw, id = raw->id_, fn = std::move(fn)] {
      t_id = id;
      fn();
      // `raw` is still valid here, as the destructor joins first.
      raw->done_.Set();
    });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return t;
}

Thread::~Thread() { Join(); }

bool Thread::Wait(uint32_t timeout_ms) { return done_.Wait(timeout_ms); }

void Thread::Join() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace qvnx::sync
