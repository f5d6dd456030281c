#pragma once
// WorkerThreads: the dispatcher's counted threads (call workers, claim-check threads and the daily
// export). A thread counts from just before it starts until its body has returned, so the dispatcher's
// owner can wait for the count to reach 0; the ended threads are joined by Reap.
//
// Thread-safety: every member may be called from any thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/sync/thread.h"

class WorkerThreads {
 public:
  WorkerThreads() = default;
  // Joins every thread; the caller waits for the count to reach 0 first.
  ~WorkerThreads() { Reap(true); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts `body` as a counted thread; false (count unchanged) when no thread could be started.
  // `started` receives the thread when it is given.
  [[nodiscard]] bool Start(std::function<void()> body, qvnx::sync::Thread** started = nullptr);
  // Joins every thread that has ended; with `all`, waits for the running ones too.
  void Reap(bool all);
  // Threads started whose body has not returned yet.
  int32_t Count() const { return m_count.load(); }

 private:
  std::atomic<int32_t> m_count{0};
  std::mutex m_mutex;
  std::vector<std::unique_ptr<qvnx::sync::Thread>> m_threads;  // guarded by m_mutex
};
