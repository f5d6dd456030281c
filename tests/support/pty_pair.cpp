/*
 * Gives a test the device end of a serial line: the constructor opens the master and records the
 * slave's path, and speed checks, writes and reads then go through that one non-blocking
 * descriptor, with poll doing the waiting.
 */
#include "tests/support/pty_pair.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace qvnx::testing {

PtyPair::PtyPair() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
    std::perror("pseudo-terminal");
    std::abort();
  }
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) {
    std::perror("ptsname");
    std::abort();
  }
  slave_path_ = name;
}

PtyPair::~PtyPair() {
  if (master_ >= 0) ::close(master_);
}

bool PtyPair::SlaveSpeed(uint32_t& speed) const {
  termios2 t{};
  if (::ioctl(master_, TCGETS2, &t) != 0) return false;
  // B0 means hang up, so it is reported as 0 whatever c_ospeed holds.
  speed = (t.c_cflag & CBAUD) == B0 ? 0 : t.c_ospeed;
  return true;
}

bool PtyPair::WriteMaster(std::string_view data) const {
  while (!data.empty()) {
    ssize_t n = ::write(master_, data.data(), data.size());
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno == EAGAIN) {
      // The terminal's queue is full: wait up to 10 ms for room, then try the rest again.
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    } else {
      return false;
    }
  }
  return true;
}

std::string PtyPair::ReadMaster(int real_ms) const {
  std::string got;
  pollfd p{master_, POLLIN, 0};
  if (::poll(&p, 1, real_ms) <= 0 || (p.revents & POLLIN) == 0) return got;
  char buffer[512];
  for (;;) {
    ssize_t n = ::read(master_, buffer, sizeof buffer);
    // Once drained, the non-blocking master fails with EAGAIN, which ends the loop.
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

}  // namespace qvnx::testing
