#include "platform/service/fault_guard.h"

#include <setjmp.h>
#include <signal.h>

#include <mutex>

namespace qvnx::service {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

thread_local sigjmp_buf* t_guard = nullptr;

uint32_t FaultCodeFor(int signo) {
  switch (signo) {
    case SIGFPE: return kFaultIntegerDivideByZero;
    case SIGILL: return kFaultIllegalInstruction;
    default: return kFaultAccessViolation;
  }
}

void OnFatalSignal(int signo) {
  if (t_guard != nullptr) siglongjmp(*t_guard, signo);
  // Not inside guarded work: the default handling, which ends the process where the fault happened.
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  sigaction(signo, &sa, nullptr);
  raise(signo);
}

void InstallHandlersOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    for (int signo : kFatalSignals) {
      struct sigaction sa {};
      sa.sa_handler = OnFatalSignal;
      sigemptyset(&sa.sa_mask);
      sa.sa_flags = SA_NODEFER;
      sigaction(signo, &sa, nullptr);
    }
  });
}

}  // namespace

uint32_t RunGuarded(const std::function<void()>& work) {
  InstallHandlersOnce();
  sigjmp_buf here;
  sigjmp_buf* outer = t_guard;
  // sigsetjmp with a saved mask: the mask the fault handler left is restored on the way back.
  int signo = sigsetjmp(here, 1);
  if (signo != 0) {
    t_guard = outer;
    return FaultCodeFor(signo);
  }
  t_guard = &here;
  uint32_t code = 0;
  try {
    work();
  } catch (...) {
    code = kFaultCppException;
  }
  t_guard = outer;
  return code;
}

}  // namespace qvnx::service
