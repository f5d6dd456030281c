#include "platform/sync/cancel.h"

namespace qvnx::sync {

namespace {

thread_local Event* t_cancel = nullptr;

}  // namespace

bool CancelRequested() { return t_cancel != nullptr && t_cancel->IsSet(); }

bool CancelScopeSet() { return t_cancel != nullptr; }

Event* CancelEvent() { return t_cancel; }

bool SleepUnlessCancelled(uint32_t ms) {
  if (t_cancel == nullptr) {
    SleepMs(ms);
    return false;
  }
  // A manual-reset event stays set, so the wait that sees it leaves it for every other waiter.
  return t_cancel->Wait(ms);
}

CancelScope::CancelScope(Event* event) : previous_(t_cancel) { t_cancel = event; }

CancelScope::~CancelScope() { t_cancel = previous_; }

}  // namespace qvnx::sync
