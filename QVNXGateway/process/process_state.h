#pragma once
// The connector service's process-wide state, all of it: one ProcessState per process (Process()), made
// on first use and never freed, so a thread that outlives main can still touch it. Each area keeps its
// own operations (service_process.h, gateway/gateway_objects.h, config/configuration.h, ...) and reaches
// its section here; apart from what the end of this comment names, no other file of the service holds
// mutable state at namespace scope or in a function-static object.
//
// Types of the areas above this folder are only declared here. What a section owns of them it holds by
// std::shared_ptr, whose deleter travels with the object, so this header needs none of those areas; the
// section is still the only holder unless its contract says otherwise.
//
// Words used below. Start-up: ServiceMain and the service thread before the main worker starts (the
// gateway start-up HrServiceStartup, with the connector logon HrGWLogon). The worker: the main worker
// thread (GWMain, then WaitForNewMailThreads). Logoff: HrGWLogoff on the service thread, after the main
// worker ended or was given up on. "Any thread": also the dispatcher and its workers, the intake, the
// reminder threads and the local server's calls.
//
// Contract, section by section (who sets, when; who reads; what guards it):
//
// service (the members at the top; process/service_process.h, service/)
//   service_mode      WinMain, before ServiceMain (0: console verb). Read anywhere. Atomic.
//   service_name, status_handle   ServiceMain, first thing. status: ReportServiceStatus, any thread.
//                     Read: GetServiceName, ReportServiceStatus, any thread. `mu`.
//   the four events, events_exist   CreateServiceEvents (ServiceMain, before it starts the service
//                     thread), CloseServiceEvents (its end). Set and waited on by any thread; the events
//                     lock themselves, events_exist is atomic; the events are never freed.
//   exit_code, specific_exit_code   whoever stops the service (SetServiceExitCode), any thread. Read by
//                     ServiceMain's final report and main(). Atomic; the last write wins.
//
// wiring (WiringState; service/gateway_hooks.h, gateway/exchange_link.h)
//   hooks, exchange_link   SetGatewayHooks, SetExchangeLink: main() (tests: between cases), before
//                     WinMain. Read by the shell's threads and the gateway. No lock: never written while
//                     the service runs.
//
// shell (ShellState; service/)
//   service_args, command_line   ServiceMain / WinMain, once. Read by the shell. `shell.mu`.
//   main_worker       the service thread starts it; the window's WM_DESTROY takes it. `shell.mu`.
//   *_check_point     the status reports of start, pause, continue and stop, any shell thread. Atomic.
//   window            the service thread, for the life of its loop; the stop watcher posts to it. Atomic.
//   fail_thread_start tests (FailShellThreadStartForTest); taken by StartShellThread. Atomic.
//
// gateway (GatewayState; gateway/gateway_startup.h, gateway_mode.h)
//   mode              SelectGatewayMode, connector logon (start-up). Read anywhere. Atomic; nullptr means
//                     Exchange mode, the mode of a fresh program.
//   failure           FailStartup, start-up steps; taken by HrServiceStartup. `gateway.lock`.
//   event_source      connector logon (SetGatewayEventSource); dropped at logoff. `gateway.lock`.
//   new_mail_made, new_mail_event, new_mail_list_lock   made by HrInternalGatewayLogon (start-up), never
//                     freed. Used by the intake's workers. new_mail_made atomic; the event and the
//                     critical section lock themselves.
//
// objects (GatewayObjectsState; gateway/gateway_objects.h)
//   owners            CreateGatewayObjects (connector logon, start-up); DestroyGatewayObjects (the
//                     worker's teardown at the stop, or the logoff when the worker never began);
//                     ReleaseDispatchLock (logoff) drops owners.dispatch_lock, which the worker also holds
//                     a reference to (worker.lock_reference). Only at these hand-overs, one after the
//                     other: `objects.owners_lock`, never held while an object is destroyed.
//   the mirrors (dispatch_lock ... com_flow)   written with the owners; read by the accessors on any
//                     thread. Atomic. A reader that runs while the service runs may keep the pointer for
//                     its work: the teardown ends those threads before it destroys what they use.
//   shutdown          SetGatewayShutdown, the worker at the stop (under the dispatch lock); cleared by
//                     CreateGatewayObjects. Read by the intake. Atomic.
//
// worker (MainWorkerState; gateway/main_worker.h)
//   phase             GWMain (not begun -> running -> torn down), TakeObjectsFromMainWorker (logoff: not
//                     begun -> taken), WaitForNewMailThreads (reads it). Atomic compare-exchange.
//   lock_reference    GWMain at its start; dropped at the end of WaitForNewMailThreads. `worker.reference_lock`.
//
// configuration (ConfigurationState; config/configuration.h)
//   settings          made with the defaults on first use; LoadConfiguration and FreeConfiguration, the
//                     worker, before the objects get their settings and after they are stopped
//                     (SetConfigurationForTest: tests). Read by any thread in between. No lock: never
//                     written while a reader runs.
//
// events (EventWriterState; events/event_writers.h)
//   source            SetEventSourceName, connector logon (start-up). Read by every event. `events.source_lock`.
//   debug_mask        ReadDebugMask, WinMain and connector logon; SetDebugMask (tests). Read by every
//                     trace. Atomic.
//
// engines (EngineState; dispatch/engine_factory.h, smtp/page_engine_smtp.h)
//   makers, modem_maker   tests' engine makers, any time; empty: the built-in engines. Read
//                     by the call threads. `engines.lock`.
//   smtp_lookup       SetSmtpAddressLookup, the worker's wiring of the Exchange link (start-up of GWMain).
//                     Read by the SMTP engines on the call threads. `engines.smtp_lookup_lock`.
//
// exchange (ExchangeState; exchange/)
//   global_domain_id  the link's build_global_domain_id (connector logon); free_global_domain_id (logoff,
//                     or a connector logon that failed). `exchange.domain_lock`.
//   logged_on, advise_connection   HrExchangeGatewayLogon (start-up), ExchangeGatewayLogoff (logoff).
//                     `exchange.logon_lock`, held through the whole logoff.
//   profile_file_lock serialises the writers and readers of MAPISVC.INF within the process (start-up).
//   mapi_objects      the gateway's MAPI objects: HrExchangeGatewayLogon (start-up) installs them,
//                     ExchangeGatewayLogoff (logoff) clears them. Read by the intake, the reports, the
//                     receipt mails and the reminders, any thread, who keep shared references for their
//                     work. `exchange.mapi_lock` for the installed set; the objects lock themselves.
//
// intake (IntakeState; intake/)
//   handler           StartNewMailHandler (the worker's start_intake); taken by WaitForNewMailHandler
//                     (the worker, after GWMain). `intake.handler_lock`.
//   workers_started, workers_ended   the counted worker threads; polled by the handler thread. Atomic.
//   taken_envelopes   the intake marks an envelope taken; the reports finish it (call threads).
//                     `intake.taken_lock`.
//   batch_running     one MTS-OUT batch at a time: set and cleared by the batch. Atomic.
//   directory_unanswered   the directory did not answer a batch and its event was written; cleared
//                     when it answers again. Only batches (one at a time) use it. Atomic.
//
// reminders (ReminderState; reminders/reminder_link.h)
//   manager           create_reminder_manager (connector logon); destroy_reminder_manager (first step of the
//                     worker's teardown, or a failed logon). Used by the worker (start_reminders) and the
//                     local server's calls (start_reminder_scan). `reminders.lock`, held for a hand-over
//                     or a short call only; the manager is destroyed outside it.
//
// Not here: per-thread state (thread_local: the calling thread's message loop, its counted-thread fault,
// an SMPP engine's link thread); once-only library set-up (std::once_flag) and constants; the program's
// clock, which the platform holds (service/win_main.cpp makes a scaled one once). Still outside: the local
// server of com/ and its flow slot (com/class_objects.cpp, com/com_flow.cpp), each behind its own lock.
//
// Tests: ResetProcessStateForTest puts back to a fresh program's state what a service run leaves behind:
// the service members, shell, gateway, the shutdown flag, worker, the event source name and the taken
// envelopes. What has its own way back is left to it: the wiring, configuration, debug mask, engine makers
// and SMTP lookup (their setters); the objects, the reminder manager, the Exchange logon and the MAPI
// objects (their destroy, logoff or clear, which a test calls first); the intake's handler
// (WaitForNewMailHandler; its counters only count up). Between cases a test resets with it, never section
// by section.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "QVNXGateway/process/counted_thread.h"
#include "QVNXGateway/process/message_loop.h"
#include "common/config/product_names.h"
#include "platform/base/hresult.h"
#include "platform/service/service_host.h"
#include "platform/sync/critical_section.h"
#include "platform/sync/event.h"
#include "platform/sync/thread.h"

class CallThread;
class ClaimCheckList;
class CModemList;
class ComFlowAdapter;
class MessageList;
class MessageLog;
class MessageStatistics;
class ModemPageEngine;
class PageEngine;
class ReminderManager;
struct GatewayConfiguration;
struct GatewayEventSource;
struct GatewayMode;
struct ModemEngineArgs;
struct ExchangeLink;
struct GatewayHooks;
struct GatewayMapiObjects;

// A value of a type that is only declared here: made on first use and never replaced afterwards (only
// overwritten), so a reference to it stays good for the life of the process. Get is called only by the
// area that defines T, where T is complete; `make` gives the first value (default: T{}).
template <typename T>
class LateValue {
 public:
  T& Get() {
    return Get([] { return T{}; });
  }
  template <typename Make>
  T& Get(Make make) {
    std::call_once(made_, [this, &make] { value_ = std::make_shared<T>(make()); });
    return *value_;
  }

 private:
  std::once_flag made_;
  std::shared_ptr<T> value_;
};

// The program's wiring, which main() (or a test) installs before WinMain and which is only read afterwards.
struct WiringState {
  LateValue<GatewayHooks> hooks;
  LateValue<ExchangeLink> exchange_link;
};

struct ShellState {
  std::mutex mu;  // guards the texts and the main worker's handle below
  std::vector<std::string> service_args;
  std::string command_line;
  std::unique_ptr<qvnx::sync::Thread> main_worker;

  std::atomic<uint32_t> start_check_point{0};
  std::atomic<uint32_t> pause_check_point{0};
  std::atomic<uint32_t> continue_check_point{0};
  std::atomic<uint32_t> stop_check_point{0};
  std::atomic<MessageLoop*> window{nullptr};
  std::atomic<int> fail_thread_start{-1};  // a ShellThread, or -1
};

struct GatewayState {
  std::atomic<const GatewayMode*> mode{nullptr};

  std::mutex lock;  // guards the failure note and the event source
  std::string failure;
  std::shared_ptr<GatewayEventSource> event_source;

  std::atomic<bool> new_mail_made{false};
  qvnx::sync::Event new_mail_event{qvnx::sync::ResetMode::kAuto};
  qvnx::sync::CriticalSection new_mail_list_lock;
};

struct GatewayObjectOwners {
  std::shared_ptr<qvnx::sync::CriticalSection> dispatch_lock;
  std::shared_ptr<MessageStatistics> statistics;
  std::shared_ptr<CallThread> call_thread;
  std::shared_ptr<MessageList> message_list;
  std::shared_ptr<ClaimCheckList> claim_check_list;
  std::shared_ptr<MessageLog> message_log;
  std::shared_ptr<CModemList> modem_list;
  std::shared_ptr<ComFlowAdapter> com_flow;
};

struct GatewayObjectsState {
  std::mutex owners_lock;
  GatewayObjectOwners owners;

  std::atomic<qvnx::sync::CriticalSection*> dispatch_lock{nullptr};
  std::atomic<MessageStatistics*> statistics{nullptr};
  std::atomic<CallThread*> call_thread{nullptr};
  std::atomic<MessageList*> message_list{nullptr};
  std::atomic<ClaimCheckList*> claim_check_list{nullptr};
  std::atomic<MessageLog*> message_log{nullptr};
  std::atomic<CModemList*> modem_list{nullptr};
  std::atomic<ComFlowAdapter*> com_flow{nullptr};
  std::atomic<bool> shutdown{false};
};

enum class MainWorkerPhase { kNotBegun, kRunning, kTornDown, kTakenByLogoff };

struct MainWorkerState {
  std::atomic<MainWorkerPhase> phase{MainWorkerPhase::kNotBegun};
  std::mutex reference_lock;
  std::shared_ptr<qvnx::sync::CriticalSection> lock_reference;
};

struct ConfigurationState {
  LateValue<GatewayConfiguration> settings;
};

struct EventWriterState {
  std::mutex source_lock;
  std::string source = product::kExchangeServiceName;
  std::atomic<uint32_t> debug_mask{0};
};

struct EngineState {
  using EngineMaker =
      std::function<std::unique_ptr<PageEngine>(const std::string& entry, int32_t retries, MessageLog* log)>;
  using ModemEngineMaker = std::function<std::unique_ptr<ModemPageEngine>(const ModemEngineArgs& args)>;
  using SmtpAddressLookup = std::function<HRESULT(const std::string& name, std::string& address)>;

  std::mutex lock;  // guards the makers
  std::array<EngineMaker, 4> makers;
  ModemEngineMaker modem_maker;

  std::mutex smtp_lookup_lock;
  SmtpAddressLookup smtp_lookup;
};

struct ExchangeState {
  std::mutex domain_lock;
  std::string global_domain_id;

  std::mutex logon_lock;
  bool logged_on = false;
  uint32_t advise_connection = 0;

  std::mutex profile_file_lock;

  std::mutex mapi_lock;  // guards the installed set, not the objects (they are thread-safe)
  LateValue<GatewayMapiObjects> mapi_objects;
};

struct IntakeState {
  std::mutex handler_lock;
  std::unique_ptr<CountedThreadHandle> handler;
  std::atomic<int32_t> workers_started{0};
  std::atomic<int32_t> workers_ended{0};

  std::mutex taken_lock;
  std::set<std::string> taken_envelopes;

  std::atomic<bool> batch_running{false};
  std::atomic<bool> directory_unanswered{false};
};

struct ReminderState {
  std::mutex lock;
  std::shared_ptr<ReminderManager> manager;
};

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

  WiringState wiring;
  ShellState shell;
  GatewayState gateway;
  GatewayObjectsState objects;
  MainWorkerState worker;
  ConfigurationState configuration;
  EventWriterState events;
  EngineState engines;
  ExchangeState exchange;
  IntakeState intake;
  ReminderState reminders;
};

ProcessState& Process();

// Creates (resets) and closes the four events.
void CreateServiceEvents();
void CloseServiceEvents();

// Tests only: back to a fresh program's state (see the contract above for what stays).
void ResetProcessStateForTest();
