/*
 * Ties the process's single reminder manager to the Exchange link by filling in callbacks that
 * create, configure, rescan and destroy it. The manager's owning pointer sits in the process
 * state, and each access to it takes the state's lock. Creation has to come after the dispatch
 * lock, message list and call thread exist; the start and rescan callbacks do nothing while there
 * is no manager.
 */
#include "QVNXGateway/reminders/reminder_link.h"

#include <memory>
#include <mutex>
#include <new>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/process/process_state.h"
#include "QVNXGateway/reminders/reminder_manager.h"

namespace {

// Its lock guards the owner for a hand-over or a short call (settings, StartScanAD) only; the manager is
// destroyed outside it, so a rescan asked for during the teardown returns at once.
ReminderState& State() { return Process().reminders; }

// Returns E_UNEXPECTED both when a part of the message flow is missing and when a manager already
// exists, so an existing one is never replaced.
[[nodiscard]] HRESULT CreateReminderManager() {
  ReminderFlow flow{GetDispatchLock(), GetMessageList(), GetCallThread()};
  if (flow.DispatchLock == nullptr || flow.Messages == nullptr || flow.Calls == nullptr) return E_UNEXPECTED;
  ReminderState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.manager) return E_UNEXPECTED;
  try {
    s.manager = std::make_shared<ReminderManager>(flow);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void DestroyReminderManager() {
  std::shared_ptr<ReminderManager> leaving;
  {
    ReminderState& s = State();
    std::lock_guard<std::mutex> g(s.lock);
    leaving = std::move(s.manager);
  }
  // The destructor joins the manager's threads here, which can take as long as a running request.
  // A repeated call finds a null pointer and does nothing.
  leaving.reset();
}

}  // namespace

bool HasReminderManager() {
  ReminderState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  return s.manager != nullptr;
}

// The visitor runs with the state's lock held, and that lock is not recursive: calling this
// function, HasReminderManager or the create and destroy callbacks from inside it would deadlock.
bool WithReminderManager(const std::function<void(ReminderManager&)>& visit) {
  ReminderState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.manager) return false;
  visit(*s.manager);
  return true;
}

void AddReminderWork(ExchangeLink& link) {
  link.create_reminder_manager = [] { return CreateReminderManager(); };
  link.start_reminders = [](const GatewayConfiguration& config) {
    WithReminderManager([&config](ReminderManager& manager) {
      // Settings go in before the scan, which reads the enabled flag and address type from them;
      // with the initial settings, reminders are off and the scan would find nobody.
      manager.SetSettings(ReminderSettingsFromConfiguration(config));
      manager.StartScanAD();
    });
  };
  link.start_reminder_scan = [] { WithReminderManager([](ReminderManager& manager) { manager.StartScanAD(); }); };
  link.destroy_reminder_manager = [] { DestroyReminderManager(); };
}
