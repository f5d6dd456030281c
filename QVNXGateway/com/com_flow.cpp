/*
 * Keeps the process-wide flow pointer with a count of the calls using it, so that clearing can
 * wait for the last one.
 */
#include "QVNXGateway/com/com_flow.h"

#include <condition_variable>
#include <mutex>

namespace {

struct FlowSlot {
  std::mutex mu;
  std::condition_variable idle;
  ComMessageFlow* flow = nullptr;
  int users = 0;
};

FlowSlot& Slot() {
  static FlowSlot slot;
  return slot;
}

}  // namespace

void SetComMessageFlow(ComMessageFlow* flow) {
  FlowSlot& s = Slot();
  std::lock_guard<std::mutex> g(s.mu);
  s.flow = flow;
}

void ClearComMessageFlow() {
  FlowSlot& s = Slot();
  std::unique_lock<std::mutex> lock(s.mu);
  // Cleared before the wait, so no new use is counted; waiting releases the mutex and lets
  // destructors lower the count.
  s.flow = nullptr;
  s.idle.wait(lock, [&s] { return s.users == 0; });
}

ComFlowUse::ComFlowUse() {
  FlowSlot& s = Slot();
  std::lock_guard<std::mutex> g(s.mu);
  flow_ = s.flow;
  if (flow_ != nullptr) ++s.users;
}

ComFlowUse::~ComFlowUse() {
  // A use that found no flow was never counted.
  if (flow_ == nullptr) return;
  FlowSlot& s = Slot();
  std::lock_guard<std::mutex> g(s.mu);
  if (--s.users == 0) s.idle.notify_all();
}
