#pragma once
// Threads counted in and out: the routine runs between an increment of a start counter and one of an end
// counter, guarded against faults, so that a caller that started n threads knows they all ended when
// both counters reach n (the new-mail handler polls them).
//
// The handle does not own the thread: dropping it ("closing the handle") leaves the thread running.

#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/sync/event.h"

class CountedThreadHandle {
 public:
  // True when the thread has ended within `timeout_ms`.
  bool Wait(uint32_t timeout_ms) { return done_->Wait(timeout_ms); }
  uint32_t Id() const { return id_; }

 private:
  friend std::unique_ptr<CountedThreadHandle> CreateCountedThread(std::atomic<int32_t>*, std::atomic<int32_t>*,
                                                                   uint32_t (*)(void*), void*, uint32_t*);
  std::shared_ptr<qvnx::sync::Event> done_;
  uint32_t id_ = 0;
};

// Starts `routine(argument)` on a new thread between the two counter increments (each optional). A fault
// in the routine (see platform/service/fault_guard.h) ends only the routine. Returns the handle (and the
// thread id in `thread_id`), or nullptr when no thread could be started (the counters are then untouched).
std::unique_ptr<CountedThreadHandle> CreateCountedThread(std::atomic<int32_t>* start_counter,
                                                         std::atomic<int32_t>* end_counter,
                                                         uint32_t (*routine)(void*), void* argument,
                                                         uint32_t* thread_id);
