/*
 * Keeps each event as a flag under one shared mutex, with one condition variable that Set()
 * signals. A wait on one event is a WaitForAny() over a single entry. The wait and the taking of
 * the event happen under the same lock, so one Set() of an auto-reset event satisfies one waiter.
 */
#include "platform/sync/event.h"

#include <condition_variable>
#include <mutex>

namespace qvnx::sync {

namespace {

// Never destroyed: a thread that outlives main (the console signal relay) may still set an event while
// the process exits, after the waiter has already returned.
std::mutex& EventMutex() {
  static auto* mu = new std::mutex;
  return *mu;
}

std::condition_variable& EventCv() {
  static auto* cv = new std::condition_variable;
  return *cv;
}

}  // namespace

Event::Event(ResetMode mode, bool initially_set) : mode_(mode), set_(initially_set) {}

void Event::Set() {
  {
    std::lock_guard<std::mutex> g(EventMutex());
    set_ = true;
  }
  // Waiters for different events share this variable, so waking just one could pick a thread whose
  // event is not set.
  EventCv().notify_all();
}

void Event::Reset() {
  std::lock_guard<std::mutex> g(EventMutex());
  set_ = false;
}

bool Event::IsSet() const {
  std::lock_guard<std::mutex> g(EventMutex());
  return set_;
}

// The caller must hold EventMutex().
bool Event::TakeLocked() {
  if (!set_) return false;
  if (mode_ == ResetMode::kAuto) set_ = false;
  return true;
}

bool Event::Wait(uint32_t timeout_ms) {
  Event* self = this;
  return WaitForAny(std::span<Event* const>(&self, 1), timeout_ms) == 0;
}

int WaitForAny(std::span<Event* const> events, uint32_t timeout_ms) {
  std::unique_lock<std::mutex> lock(EventMutex());
  auto any_set = [&] {
    for (Event* e : events) {
      if (e != nullptr && e->set_) return true;
    }
    return false;
  };
  if (!GetClock().WaitFor(EventCv(), lock, timeout_ms, any_set)) return kWaitTimeout;
  for (size_t i = 0; i < events.size(); ++i) {
    if (events[i] != nullptr && events[i]->TakeLocked()) return static_cast<int>(i);
  }
  return kWaitTimeout;
}

}  // namespace qvnx::sync
