#include "QVNXGateway/reminders/reminder_link.h"

#include <memory>
#include <mutex>
#include <new>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/reminders/reminder_manager.h"

namespace {

// Guards the owner for a hand-over or a short call (settings, StartScanAD) only; the manager is
// destroyed outside it, so a rescan asked for during the teardown returns at once.
std::mutex g_lock;
std::unique_ptr<ReminderManager> g_manager;

HRESULT CreateReminderManager() {
  ReminderFlow flow{GetDispatchLock(), GetMessageList(), GetCallThread()};
  if (flow.DispatchLock == nullptr || flow.Messages == nullptr || flow.Calls == nullptr) return E_UNEXPECTED;
  std::lock_guard<std::mutex> g(g_lock);
  if (g_manager) return E_UNEXPECTED;
  try {
    g_manager = std::make_unique<ReminderManager>(flow);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  return S_OK;
}

void DestroyReminderManager() {
  std::unique_ptr<ReminderManager> leaving;
  {
    std::lock_guard<std::mutex> g(g_lock);
    leaving = std::move(g_manager);
  }
  leaving.reset();
}

}  // namespace

bool HasReminderManager() {
  std::lock_guard<std::mutex> g(g_lock);
  return g_manager != nullptr;
}

bool WithReminderManager(const std::function<void(ReminderManager&)>& visit) {
  std::lock_guard<std::mutex> g(g_lock);
  if (!g_manager) return false;
  visit(*g_manager);
  return true;
}

void AddReminderWork(ExchangeLink& link) {
  link.create_reminder_manager = [] { return CreateReminderManager(); };
  link.start_reminders = [](const GatewayConfiguration& config) {
    WithReminderManager([&config](ReminderManager& manager) {
      manager.SetSettings(ReminderSettingsFromConfiguration(config));
      manager.StartScanAD();
    });
  };
  link.start_reminder_scan = [] { WithReminderManager([](ReminderManager& manager) { manager.StartScanAD(); }); };
  link.destroy_reminder_manager = [] { DestroyReminderManager(); };
}
