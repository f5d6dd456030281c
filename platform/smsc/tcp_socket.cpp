/*
 * Holds one non-blocking TCP client connection: Connect resolves a host and tries its addresses in
 * turn through ConnectOne, then Send and Read move bytes on the result. The descriptor is shared
 * through the atomic fd_, where a negative value means no connection; ConnectOne stores it only
 * once the connection stands. Deadlines are measured on the sync clock while the waiting is done
 * by poll in real time, so connecting and sending wait in short slices and look at the clock again
 * after each.
 */
#include "platform/smsc/tcp_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/smsc/smsc.h"
#include "platform/sync/clock.h"

namespace qvnx::smsc {

namespace {

// Upper bound of one poll, and so of how late a moved clock or, while connecting, a raised cancel
// flag is noticed.
constexpr uint32_t kSliceMs = 50;

uint64_t NowMs() { return sync::GetClock().MonotonicMs(); }

// Real milliseconds to poll for: a slice, or less when the deadline is nearer.
int SliceUntil(uint64_t deadline) {
  uint64_t now = NowMs();
  if (now >= deadline) return 0;
  // With 120 ms left, full waits run 50, 50 and 20 ms; the 0 after that is what callers take as
  // timed out.
  return static_cast<int>(std::min<uint64_t>(deadline - now, kSliceMs));
}

}  // namespace

uint32_t TcpSocket::ConnectOne(const void* addr, unsigned addr_len, int family, uint64_t deadline,
                               const std::atomic<bool>& cancel) {
  int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return kSxErrSocket;
  if (::connect(fd, static_cast<const sockaddr*>(addr), addr_len) != 0) {
    if (errno != EINPROGRESS) {
      // close may overwrite errno, so the cause is kept first.
      int err = errno;
      ::close(fd);
      return err == ECONNREFUSED ? kSxErrRefused : kSxErrSocket;
    }
    for (;;) {
      if (cancel.load()) {
        ::close(fd);
        return kSxErrSocket;
      }
      int slice = SliceUntil(deadline);
      if (slice == 0) {
        ::close(fd);
        return kSxErrConnectTimeout;
      }
      pollfd p{fd, POLLOUT, 0};
      int n = ::poll(&p, 1, slice);
      if (n < 0 && errno != EINTR) {
        ::close(fd);
        return kSxErrSocket;
      }
      // Ready means connected or failed; SO_ERROR below tells which.
      if (n > 0) break;
    }
    int err = 0;
    socklen_t len = sizeof(err);
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
      ::close(fd);
      return err == ECONNREFUSED ? kSxErrRefused : kSxErrSocket;
    }
  }
  int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
  ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &one, sizeof(one));
  fd_ = fd;
  return kSxSuccess;
}

uint32_t TcpSocket::Connect(const std::string& host, uint16_t port, uint32_t timeout_ms,
                            const std::atomic<bool>& cancel) {
  Close();
  // Set before the lookup and shared by the addresses, so time spent on one leaves less for the
  // next.
  uint64_t deadline = NowMs() + timeout_ms;
  if (host.empty()) return kSxErrHostNotFound;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* list = nullptr;
  std::string service = std::to_string(port);
  if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &list) != 0 || list == nullptr) {
    return kSxErrHostNotFound;
  }
  uint32_t rc = kSxErrHostNotFound;
  for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
    rc = ConnectOne(a->ai_addr, a->ai_addrlen, a->ai_family, deadline, cancel);
    // A refused address leads to the next one, but a time-out ends the loop because the common
    // deadline is used up. The caller gets the result of the last address tried.
    if (rc == kSxSuccess || rc == kSxErrConnectTimeout || cancel.load()) break;
  }
  ::freeaddrinfo(list);
  return rc;
}

uint32_t TcpSocket::Send(std::string_view data, uint32_t timeout_ms) {
  int fd = fd_.load();
  if (fd < 0) return kSxErrSend;
  uint64_t deadline = NowMs() + timeout_ms;
  while (!data.empty()) {
    // MSG_NOSIGNAL turns writing to a closed peer into an error instead of a SIGPIPE, which would
    // by default end the process.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      int slice = SliceUntil(deadline);
      // Earlier rounds may already have sent part of the data, and the result does not tell how
      // much.
      if (slice == 0) return kSxErrSend;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, slice);
      continue;
    }
    return kSxErrSend;
  }
  return kSxSuccess;
}

TcpSocket::ReadResult TcpSocket::Read(std::string* buffer, uint32_t wait_ms) {
  int fd = fd_.load();
  if (fd < 0) return ReadResult::kError;
  pollfd p{fd, POLLIN, 0};
  int n = ::poll(&p, 1, static_cast<int>(wait_ms));
  if (n < 0) return errno == EINTR ? ReadResult::kNothing : ReadResult::kError;
  if (n == 0) return ReadResult::kNothing;
  char chunk[4096];
  ssize_t got = ::recv(fd, chunk, sizeof(chunk), 0);
  if (got > 0) {
    // Adds to what the caller already holds, at most 4096 bytes a call and without regard to
    // message boundaries.
    buffer->append(chunk, static_cast<size_t>(got));
    return ReadResult::kData;
  }
  if (got == 0) return ReadResult::kClosed;
  if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) return ReadResult::kNothing;
  return errno == ECONNRESET ? ReadResult::kClosed : ReadResult::kError;
}

// Stops traffic both ways but keeps the descriptor open, which wakes a thread polling in Read
// without freeing the number for reuse. Close gives it back.
void TcpSocket::Shutdown() {
  int fd = fd_.load();
  if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
}

void TcpSocket::Close() {
  // The exchange hands the descriptor to just one of several callers, so it is closed once.
  int fd = fd_.exchange(-1);
  if (fd >= 0) ::close(fd);
}

uint16_t TcpSocket::LocalPort() const {
  sockaddr_storage ss{};
  socklen_t len = sizeof(ss);
  int fd = fd_.load();
  if (fd < 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return 0;
}

}  // namespace qvnx::smsc
