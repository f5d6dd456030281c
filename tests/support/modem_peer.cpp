// ModemPeer: the peer thread that works the master side of a pseudo-terminal (see modem_peer.h).
#include "tests/support/modem_peer.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "tests/support/peer_machine.h"
#include "tests/support/pty_pair.h"

namespace qvnx::testing {

struct ModemPeer::Impl {
  PtyPair pty;
  mutable std::mutex mu;
  mutable std::condition_variable changed;
  PeerMachine machine;
  std::atomic<bool> stop{false};
  std::thread thread;

  void Run();
  // Runs `step` on the machine under the lock, wakes the waiters and sends the answer.
  template <typename Step>
  void Apply(Step step) {
    std::string answer;
    {
      std::lock_guard<std::mutex> g(mu);
      answer = step(machine);
    }
    changed.notify_all();
    if (!answer.empty()) pty.WriteMaster(answer);
  }
};

void ModemPeer::Impl::Run() {
  uint32_t last_speed = 0;
  bool closed = false;
  char buffer[256];
  while (!stop.load()) {
    // DTR: the slave's speed going to 0 (the serial layer's hang-up on a line without modem control).
    uint32_t speed = 0;
    if (pty.SlaveSpeed(speed)) {
      if (speed == 0 && last_speed != 0) Apply([](PeerMachine& m) { m.DtrDropped(); return std::string(); });
      last_speed = speed;
    }
    pollfd p{pty.MasterFd(), POLLIN, 0};
    if (::poll(&p, 1, 2) <= 0) continue;
    if ((p.revents & POLLIN) != 0) {
      closed = false;
      ssize_t n = ::read(pty.MasterFd(), buffer, sizeof buffer);
      if (n > 0) {
        std::string_view bytes(buffer, static_cast<size_t>(n));
        Apply([bytes](PeerMachine& m) { return m.Feed(bytes); });
        continue;
      }
    }
    if ((p.revents & POLLHUP) != 0) {
      // No slave open: the port was closed, which drops DTR.
      if (!closed) Apply([](PeerMachine& m) { m.LineClosed(); return std::string(); });
      closed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

ModemPeer::ModemPeer(ModemScript script) : impl_(std::make_unique<Impl>()) {
  impl_->machine.SetScript(std::move(script));
  impl_->thread = std::thread([this] { impl_->Run(); });
}

ModemPeer::~ModemPeer() {
  impl_->stop.store(true);
  impl_->thread.join();
}

const std::string& ModemPeer::SlavePath() const { return impl_->pty.SlavePath(); }

void ModemPeer::SetScript(ModemScript script) {
  std::lock_guard<std::mutex> g(impl_->mu);
  impl_->machine.SetScript(std::move(script));
}

void ModemPeer::HangUp() {
  impl_->Apply([](PeerMachine& m) { m.LineClosed(); return std::string(); });
}

ModemPeerLog ModemPeer::Log() const {
  std::lock_guard<std::mutex> g(impl_->mu);
  return impl_->machine.Log();
}

bool ModemPeer::WaitFor(const std::function<bool(const ModemPeerLog&)>& ready, int real_ms) const {
  std::unique_lock<std::mutex> lock(impl_->mu);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(real_ms),
                                 [&] { return ready(impl_->machine.Log()); });
}

}  // namespace qvnx::testing
