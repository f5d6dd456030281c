/*
 * Carries signals out of the handler through a pipe, one byte for each, so that a single reader
 * can act on them in ordinary code. The pipe is opened before the first handler is installed and
 * then stays open, since a handler may write to it at any moment.
 */
#include "platform/service/signal_relay.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace qvnx::service::relay {

namespace {

int g_pipe[2] = {-1, -1};
std::mutex g_mu;

void OnSignal(int signo) {
  // The write may change errno while the interrupted code is about to read its own.
  int saved = errno;
  unsigned char b = static_cast<unsigned char>(signo);
  ssize_t n = ::write(g_pipe[1], &b, 1);  // a full pipe drops the signal: one is enough to act on
  (void)n;
  errno = saved;
}

// Call with g_mu held. Only the write end is non-blocking: a handler must not hang on a full pipe,
// while Next has to wait.
bool OpenPipeLocked() {
  if (g_pipe[0] >= 0) return true;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  ::fcntl(fds[1], F_SETFL, O_NONBLOCK);
  g_pipe[0] = fds[0];
  g_pipe[1] = fds[1];
  return true;
}

}  // namespace

bool Install(std::initializer_list<int> signals) {
  std::lock_guard<std::mutex> g(g_mu);
  if (!OpenPipeLocked()) return false;
  for (int signo : signals) {
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (::sigaction(signo, &sa, nullptr) != 0) return false;
    // A signal blocked in this thread's mask, perhaps inherited, would stay pending here instead
    // of reaching the handler.
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signo);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  }
  return true;
}

int Next() {
  for (;;) {
    unsigned char b = 0;
    ssize_t n = ::read(g_pipe[0], &b, 1);
    if (n == 1) return b;
    if (n < 0 && errno == EINTR) continue;
    return 0;
  }
}

void Wake() {
  unsigned char b = 0;
  if (g_pipe[1] >= 0) {
    ssize_t n = ::write(g_pipe[1], &b, 1);
    (void)n;
  }
}

void RaiseWithDefault(int signo) {
  struct sigaction sa {};
  sa.sa_handler = SIG_DFL;
  sigemptyset(&sa.sa_mask);
  ::sigaction(signo, &sa, nullptr);
  ::raise(signo);
}

}  // namespace qvnx::service::relay
