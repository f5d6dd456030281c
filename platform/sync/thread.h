#pragma once
// Threads with a handle that can be waited on with a time-out, as the service waits for its workers.
//
// A Thread object owns its std::thread. Destroying it joins a thread that is still running; code that
// must not block keeps the object until Wait() says the thread has ended.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/sync/event.h"

namespace qvnx::sync {

class Thread {
 public:
  // Starts `fn` on a new thread. Returns nullptr when the thread cannot be started (resources, or a
  // failure injected by FailThreadStartsForTest).
  static std::unique_ptr<Thread> Start(std::function<void()> fn);

  ~Thread();
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  // True when the thread has ended within `timeout_ms`.
  bool Wait(uint32_t timeout_ms);
  bool Finished() const { return done_.IsSet(); }
  void Join();
  // A small number that names the thread in traces.
  uint32_t Id() const { return id_; }

 private:
  Thread() = default;
  std::thread thread_;
  Event done_{ResetMode::kManual};
  uint32_t id_ = 0;
};

// The id of the calling thread, as Thread::Id() gives it for threads started here (other threads get
// their own numbers on first use).
uint32_t CurrentThreadId();

// Makes the next `count` calls of Thread::Start fail. Tests only.
void FailThreadStartsForTest(int count);

}  // namespace qvnx::sync
