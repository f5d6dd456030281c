#pragma once
// Runs the service entry in-process with the gateway's real work (HrServiceStartup, GWMain, the logoff)
// and records what a person would see: the status reports and the events. Every wait of the service
// runs 1000 times faster (a dispatcher pass takes 1 ms, a one-minute heartbeat 60 ms).

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/gateway/exchange_link.h"
#include "QVNXGateway/gateway/gateway_entry.h"
#include "QVNXGateway/gateway/gateway_mode.h"
#include "QVNXGateway/gateway/gateway_objects.h"
#include "QVNXGateway/gateway/gateway_startup.h"
#include "QVNXGateway/gateway/main_worker.h"
#include "QVNXGateway/service/gateway_hooks.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/service/service_shell.h"
#include "platform/base/root.h"
#include "platform/eventlog/eventlog.h"
#include "platform/registry/registry.h"
#include "platform/service/service_host.h"
#include "platform/sync/clock.h"

// Gives the service an ImagePath in the program directory of the current root, as its installation
// does, so that the files the service keeps there (MessageID.dat) stay inside the root.
inline void SetProgramPath(const std::string& service) {
  const std::filesystem::path program = qvnx::base::ProgramDirectory();
  std::filesystem::create_directories(program);
  qvnx::registry::RegKey key;
  ASSERT_EQ(key.Create(qvnx::registry::Hive::kLocalMachine, "SYSTEM\\CurrentControlSet\\Services\\" + service), 0u);
  ASSERT_EQ(key.SetString("ImagePath", "\"" + (program / "qvnxgateway").string() + "\"",
                          qvnx::registry::REG_EXPAND_SZ),
            0u);
}

// `link` with every empty member filled by one that does nothing and succeeds: for tests that run the
// service in Exchange mode without the MAPI side.
inline ExchangeLink WithNoOpMembers(ExchangeLink link) {
  if (!link.logon) link.logon = [] { return S_OK; };
  if (!link.create_reminder_manager) link.create_reminder_manager = [] { return S_OK; };
  if (!link.build_global_domain_id) link.build_global_domain_id = [](const std::string&) { return S_OK; };
  if (!link.free_global_domain_id) link.free_global_domain_id = [] {};
  if (!link.wire) link.wire = [](MessageList&, CallThread&) {};
  if (!link.start_reminders) link.start_reminders = [](const GatewayConfiguration&) {};
  if (!link.start_reminder_scan) link.start_reminder_scan = [] {};
  if (!link.start_intake) link.start_intake = [](const std::string&) { return S_OK; };
  if (!link.destroy_reminder_manager) link.destroy_reminder_manager = [] {};
  if (!link.wait_for_new_mail_threads) link.wait_for_new_mail_threads = [] { return S_OK; };
  if (!link.logoff) link.logoff = [] {};
  return link;
}

// Puts the gateway's process-wide state back to a fresh program's.
inline void ResetGatewayForTest() {
  ResetServiceShellForTest();
  SelectGatewayMode("QuorvaneEX");
  SetEventSourceName("QuorvaneEX");
  SetExchangeLink({});
  GatewayHooks hooks;
  AddGatewayWork(hooks);
  SetGatewayHooks(hooks);
}

class GatewayRun {
 public:
  GatewayRun() {
    ResetGatewayForTest();
    qvnx::service::SetStatusObserverForTest([this](const std::string&, const qvnx::service::ServiceStatus& s) {
      std::lock_guard<std::mutex> g(mu_);
      reports_.push_back(s);
    });
  }
  ~GatewayRun() {
    if (entry_.joinable()) {
      SignalServiceStop();
      entry_.join();
    }
    qvnx::service::SetStatusObserverForTest(nullptr);
    SetGatewayHooks({});
    ResetGatewayForTest();
  }

  // Starts ServiceMain with the service name on a thread of its own, as a service or in console mode
  // (no status reports).
  void Start(const std::string& service, bool console = false) {
    Process().service_mode.store(console ? 0 : 1);
    entry_ = std::thread([service] { ServiceMain({service}); });
  }
  // Sends the stop control and waits for the entry to end.
  void Stop() {
    ServiceControlHandler(qvnx::service::SERVICE_CONTROL_STOP);
    Join();
  }
  // Waits for the entry to end by itself.
  void Join() {
    if (entry_.joinable()) entry_.join();
  }

  // Waits (real time, up to 10 s) for an event of that id.
  bool WaitForEvent(uint16_t id) {
    for (int i = 0; i < 2000; ++i) {
      if (!events_.WithId(id).empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  // The ids of the service's life events (1033-1036), in order.
  std::vector<uint16_t> LifeEvents() const {
    std::vector<uint16_t> out;
    for (const auto& r : events_.Records()) {
      if (r.event_id >= 1033 && r.event_id <= 1036) out.push_back(r.event_id);
    }
    return out;
  }
  // The ids of the service's life events and of error events, in order.
  std::vector<uint16_t> ServiceEvents() const {
    std::vector<uint16_t> out;
    for (const auto& r : events_.Records()) {
      if ((r.event_id >= 1033 && r.event_id <= 1036) || r.type == qvnx::eventlog::kError) out.push_back(r.event_id);
    }
    return out;
  }
  std::vector<qvnx::eventlog::EventRecord> Events(uint16_t id) const { return events_.WithId(id); }
  std::vector<qvnx::eventlog::EventRecord> Errors() const {
    std::vector<qvnx::eventlog::EventRecord> out;
    for (const auto& r : events_.Records()) {
      if (r.type == qvnx::eventlog::kError) out.push_back(r);
    }
    return out;
  }

  // The reported states, repeats of one state folded, and the exit code of the last report.
  std::vector<uint32_t> States() {
    std::lock_guard<std::mutex> g(mu_);
    std::vector<uint32_t> out;
    for (const auto& r : reports_) {
      if (out.empty() || out.back() != r.current_state) out.push_back(r.current_state);
    }
    return out;
  }
  // The exit code the service ends with (reported with "stopped" in service mode).
  uint32_t ExitCode() const { return Process().exit_code.load(); }

 private:
  qvnx::sync::ScaledClock clock_{1000};
  qvnx::sync::ScopedClock scoped_clock_{&clock_};
  qvnx::eventlog::MemoryEventSink events_;
  std::mutex mu_;
  std::vector<qvnx::service::ServiceStatus> reports_;
  std::thread entry_;
};
