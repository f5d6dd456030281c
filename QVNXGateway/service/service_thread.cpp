// The service thread with its event loop, the stop watcher and the main worker.

#include "QVNXGateway/service/gateway_hooks.h"
#include "QVNXGateway/process/service_process.h"
#include "QVNXGateway/service/service_shell.h"
#include "platform/base/strings.h"
#include "platform/service/fault_guard.h"

using namespace qvnx::service;

namespace {

// Runs one guarded step of the main worker; returns its fault code (0: none).
uint32_t GuardedStep(const char* what, const std::function<void()>& step) {
  uint32_t fault = RunGuarded(step);
  if (fault != 0) ShellTrace(qvnx::base::Format("MainWorkerThread %s fault %x", what, fault));
  return fault;
}

// The class objects, once the start-up has set the mode's event source (their events go out under it)
// and before the main worker runs, so a service whose interfaces nobody could reach stops before it
// says it started. False when they could not be registered (the hook's event says why).
bool RegisterClassObjectsAfterStartup() {
  HRESULT hr = GetGatewayHooks().register_class_objects();
  if (SUCCEEDED(hr)) return true;
  ShellTrace(qvnx::base::Format("ServiceThread class objects not registered %x", static_cast<uint32_t>(hr)));
  return false;
}

}  // namespace

void FailShellThreadStartForTest(ShellThread which) { Shell().fail_thread_start.store(static_cast<int>(which)); }

std::unique_ptr<qvnx::sync::Thread> StartShellThread(ShellThread which, std::function<void()> fn) {
  int expected = static_cast<int>(which);
  if (Shell().fail_thread_start.compare_exchange_strong(expected, -1)) return nullptr;
  return qvnx::sync::Thread::Start(std::move(fn));
}

void ServiceThread() {
  ShellState& s = Shell();
  MessageLoop window(kServiceWindowTitle, ServiceWindowProc);
  s.window.store(&window);

  std::unique_ptr<qvnx::sync::Thread> stop_watcher;
  if (FAILED(GetGatewayHooks().service_startup())) {
    SignalServiceStop();
    SetServiceExitCode(kExitStartupFailed, 0);
  } else if (!RegisterClassObjectsAfterStartup()) {
    SignalServiceStop();
    GetGatewayHooks().gateway_shutdown();
    SetServiceExitCode(kExitInternalError, 0);
  } else if (!(stop_watcher = StartShellThread(ShellThread::kStopWatcher, StopWatcherThread))) {
    SignalServiceStop();
    GetGatewayHooks().gateway_shutdown();
    SetServiceExitCode(kExitStartupFailed, 0);
  } else {
    std::unique_ptr<qvnx::sync::Thread> worker = StartShellThread(ShellThread::kMainWorker, MainWorkerThread);
    if (!worker) {
      // Nobody would ever set main done, and the window's stop would wait for it without end.
      SignalServiceStop();
      SetServiceExitCode(kExitStartupFailed, 0);
      // The events exist here: ServiceMain made them before it started this thread.
      (void)SetMainDoneEvent();
    }
    {
      std::lock_guard<std::mutex> g(s.mu);
      s.main_worker = std::move(worker);
    }
    window.Run();
  }
  if (stop_watcher) stop_watcher->Join();
  s.window.store(nullptr);
}

void StopWatcherThread() {
  ShellState& s = Shell();
  MessageLoop* window = s.window.load();
  if (window == nullptr) return;
  Process().stop_event.Wait(qvnx::sync::kInfinite);
  window->Post(WM_DESTROY);
}

void MainWorkerThread() {
  if (GuardedStep("GWMain", [] { GetGatewayHooks().gw_main(); }) != 0) {
    SetServiceExitCode(kExitInternalError, 0);
    SignalServiceStop();
  }
  // The wait's failure (its threads did not end in time) changes nothing: main done follows either way,
  // and the threads left only touch process-wide state that is never freed.
  GuardedStep("WaitForNewMailThreads", [] { (void)GetGatewayHooks().wait_for_new_mail_threads(); });
  // Without the events (ServiceMain has already closed them) nobody waits for main done any more.
  GuardedStep("SetMainDoneEvent", [] { (void)SetMainDoneEvent(); });
}

void WaitForMainDone() {
  ShellState& s = Shell();
  for (;;) {
    // A refused report has set the stop event already, which is where the service is going.
    if (IsServiceMode()) {
      (void)ReportServiceStatus(SERVICE_STOP_PENDING, 0, 0, ++s.stop_check_point, kServiceWaitHint);
    }
    if (!Process().events_exist.load() || Process().main_done_event.Wait(kMainDoneWaitMs)) return;
  }
}

intptr_t ServiceWindowProc(MessageLoop& window, uint32_t message) {
  switch (message) {
    case WM_DESTROY: {
      WaitForMainDone();
      std::unique_ptr<qvnx::sync::Thread> worker;
      {
        std::lock_guard<std::mutex> g(Shell().mu);
        worker = std::move(Shell().main_worker);
      }
      if (worker && !worker->Wait(kMainWorkerWaitMs)) {
        // Still running after the time-out: let it go (destroying the handle would wait for it).
        ShellTrace("ServiceWindowProc main worker did not end");
        (void)worker.release();
      }
      worker.reset();
      GetGatewayHooks().gateway_shutdown();
      window.PostQuit();
      return 0;
    }
    case WM_QUERYOPEN:
      return 0;  // refused: the window stays minimized
    case WM_CLOSE:
      SignalServiceStop();
      return 0;
    default:
      return 0;
  }
}

void ResetServiceShellForTest() {
  ResetProcessStateForTest();
  ResetServiceHostForTest();
}
