#pragma once
// The shell of the connector program: the entry point with its verbs, the service entry, the control
// handlers, the service thread with its event loop, the stop watcher and the main worker. Shared state
// of these files lives in ProcessState and its section ShellState (process/process_state.h); other areas
// use service_process.h.
//
// Threads: the control handler runs on the dispatcher thread (service mode) or the console relay thread
// (console mode); ServiceMain on its own thread (service mode) or the program's main thread (console
// mode); the service thread runs the event loop; the stop watcher and the main worker are started by the
// service thread. They share the events, the status record and the exit codes.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QVNXGateway/process/message_loop.h"
#include "QVNXGateway/process/process_state.h"
#include "platform/service/service_host.h"
#include "platform/sync/event.h"
#include "platform/sync/thread.h"

inline constexpr uint32_t kServiceWaitHint = 30000;
inline constexpr uint32_t kMainDoneWaitMs = kServiceWaitHint / 2;
inline constexpr uint32_t kMainWorkerWaitMs = 120000;
inline constexpr uint32_t kFinalPumpMs = 8000;
inline constexpr uint32_t kStartDelayMs = 15000;
inline constexpr const char* kServiceWindowTitle = "Quorvane/ex Text Messaging Gateway";

// The shell's own section of the process-wide state (ShellState in QVNXGateway/process/process_state.h).
inline ShellState& Shell() { return Process().shell; }

// The program entry: `args` are the arguments after the program name. Returns the program's exit code.
int WinMain(const std::vector<std::string>& args);

// The verb of a first argument: leading "-" and "/" skipped, cut at the next "-" or "/"; empty when the
// argument holds no text.
std::string VerbOfArgument(const std::string& argument);
// The program's clock: the system's, or, when QVNX_CLOCK_START holds a number of seconds since 1970,
// one that starts there and runs at the real rate (tests that depend on the day of the week set it).
void SetClockFromEnvironment();
// The start delay: 15000 ms, or QVNX_START_DELAY_MS when it is set to a number.
uint32_t StartDelayMs();
// The pause in which the stopped service still dispatches its window messages before it reports
// "stopped": 8000 ms, or QVNX_FINAL_PAUSE_MS when it is set to a number (the test runs set it short).
uint32_t FinalPumpMs();

// The service name from a path or name: after the last ":" or "\" (or "/"), cut at the first ".", at
// most 255 characters.
std::string ServiceNameFromPath(const std::string& path);

void ServiceMain(const std::vector<std::string>& args);
void ServiceControlHandler(uint32_t control);
bool ConsoleControlHandler(uint32_t console_event);

void ServiceThread();
void StopWatcherThread();
void MainWorkerThread();
intptr_t ServiceWindowProc(MessageLoop& window, uint32_t message);
void WaitForMainDone();

// Trace of the service shell (category 512).
void ShellTrace(const std::string& text);

// Tests only: the shell's threads by role, to make one of them fail to start, and a reset of all state:
// the process-wide state (ResetProcessStateForTest) and the platform's service host.
enum class ShellThread { kServiceThread, kStopWatcher, kMainWorker };
void FailShellThreadStartForTest(ShellThread which);
void ResetServiceShellForTest();
std::unique_ptr<qvnx::sync::Thread> StartShellThread(ShellThread which, std::function<void()> fn);
