#pragma once
// The process-wide state behind service_process.h: the service name and mode, the status record, the four
// events and the exit codes. The service shell (QVNXGateway/service) fills it in; the operations of
// service_process.h read it from any thread.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/service/service_host.h"
#include "platform/sync/event.h"

struct ProcessState {
  std::atomic<int> service_mode{1};
  std::mutex mu;  // guards the service name and the status record
  std::string service_name;
  qvnx::service::ServiceStatus status;
  qvnx::service::StatusHandle status_handle = 0;

  // Created once, never freed: "closing" them only makes them unreachable, so a thread that outlives the
  // stop can still touch them safely.
  qvnx::sync::Event stop_event{qvnx::sync::ResetMode::kManual};
  qvnx::sync::Event pause_event{qvnx::sync::ResetMode::kManual};
  qvnx::sync::Event continue_event{qvnx::sync::ResetMode::kManual};
  qvnx::sync::Event main_done_event{qvnx::sync::ResetMode::kManual};
  std::atomic<bool> events_exist{false};

  std::atomic<uint32_t> exit_code{0};
  std::atomic<uint32_t> specific_exit_code{0};
};

ProcessState& Process();

// Creates (resets) and closes the four events.
void CreateServiceEvents();
void CloseServiceEvents();

// Tests only: back to a fresh program's state (service mode, no events, no name, no status).
void ResetProcessStateForTest();
