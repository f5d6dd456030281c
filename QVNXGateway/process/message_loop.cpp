/*
 * Queues messages from any thread and dispatches them on the owning thread through Run or Pump,
 * which both draw from Take. Take releases the lock before the procedure is called, so a procedure
 * can itself post messages or pump.
 */
#include "QVNXGateway/process/message_loop.h"

#include "platform/sync/clock.h"

namespace {

thread_local MessageLoop* t_current = nullptr;

}  // namespace

MessageLoop::MessageLoop(std::string title, WindowProcedure procedure)
    : title_(std::move(title)), procedure_(std::move(procedure)) {
  t_current = this;
}

MessageLoop::~MessageLoop() {
  // A later loop on the same thread may have replaced this one as current; its registration must
  // survive.
  if (t_current == this) t_current = nullptr;
}

MessageLoop* MessageLoop::Current() { return t_current; }

void MessageLoop::Post(uint32_t message) {
  {
    std::lock_guard<std::mutex> g(mu_);
    queue_.push_back(message);
  }
  cv_.notify_all();
}

bool MessageLoop::Take(uint32_t ms, bool keep_quit, uint32_t& message) {
  std::unique_lock<std::mutex> lock(mu_);
  // With keep_quit, a WM_QUIT at the front counts as nothing to take, so Pump waits out its time
  // and messages behind it stay queued for later.
  auto ready = [&] { return !queue_.empty() && !(keep_quit && queue_.front() == WM_QUIT); };
  if (!qvnx::sync::GetClock().WaitFor(cv_, lock, ms, ready)) return false;
  message = queue_.front();
  queue_.pop_front();
  return true;
}

void MessageLoop::Run() {
  uint32_t message = 0;
  while (Take(qvnx::sync::kInfinite, false, message) && message != WM_QUIT) procedure_(*this, message);
}

void MessageLoop::Pump(uint32_t ms) {
  uint32_t start = qvnx::sync::TickCount();
  for (;;) {
    uint32_t elapsed = qvnx::sync::TickCount() - start;  // unsigned: right across the wrap
    if (elapsed >= ms) return;
    uint32_t message = 0;
    if (Take(ms - elapsed, true, message)) procedure_(*this, message);
  }
}
