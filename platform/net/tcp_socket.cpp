/*
 * Runs TCP connections on non-blocking descriptors: an operation is tried first, and only when it
 * would block does the thread wait in poll() before trying again. Waits go through TcpSocket::Wait
 * to PollUnlessCancelled, with the time left recomputed from one start point, so interruptions and
 * retries do not extend a time-out. Errno values become Winsock-style codes on the way out. A
 * client calls Create then Connect; a listener calls Create, Bind, Listen and Accept. The
 * resolving functions check a host name before the system resolver sees it.
 */
#include "platform/net/tcp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>

#include "platform/net/net_errors.h"
#include "platform/net/socket_calls.h"
#include "platform/sync/cancel.h"

namespace qvnx::net {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(): -1 waits forever.
int PollTimeout(uint32_t timeout_ms, SteadyClock::time_point start) {
  if (timeout_ms == kWaitForever) return -1;
  const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
  // With a time-out of 5000, 1200 ms spent leaves 3800, and 5200 ms spent gives 0 instead of a
  // negative number, which poll() would take as no limit.
  return spent >= timeout_ms ? 0 : static_cast<int>(timeout_ms - spent);
}

}  // namespace

// Without a cancel scope this is one plain poll. With one, the wait is cut into slices of
// kCancelPollMs, so a cancel request is noticed within about one slice. The request is tested
// before each poll, so a cancelled thread gets 0 even if the descriptor is ready. An interrupted
// poll returns -1 to the caller, which decides whether to go on.
int PollUnlessCancelled(pollfd* fd, int timeout_ms) {
  if (!sync::CancelScopeSet()) return Sys().Poll(fd, 1, timeout_ms);
  const auto start = SteadyClock::now();
  const int slice = static_cast<int>(sync::kCancelPollMs);
  for (;;) {
    if (sync::CancelRequested()) return 0;
    const int left = timeout_ms < 0 ? -1 : PollTimeout(static_cast<uint32_t>(timeout_ms), start);
    // An unlimited wait (-1) never has a last slice. If a slice were 100 ms, a 250 ms wait would
    // poll for 100, 100 and then about 50.
    const bool last = left >= 0 && left <= slice;
    const int r = Sys().Poll(fd, 1, last ? left : slice);
    // A 0 from an earlier slice only means that the slice ran out; from the last one it is the
    // real time-out.
    if (r != 0 || last) return r;
  }
}

uint16_t SocketAddress::port() const {
  if (family() == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in*>(&storage)->sin_port);
  if (family() == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6*>(&storage)->sin6_port);
  // Zeroed storage has neither family and ends here; Listen takes the 0 as "not bound".
  return 0;
}

SocketAddress SocketAddress::From(const sockaddr_in& address) {
  SocketAddress out;
  std::memcpy(&out.storage, &address, sizeof(address));
  out.length = sizeof(address);
  return out;
}

TcpSocket::~TcpSocket() { Close(); }

uint32_t TcpSocket::Create(int family) {
  // Done first, so the object is empty if the new socket cannot be made.
  Close();
  int fd = Sys().Socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) return WsaErrorFromErrno(errno);
  fd_ = fd;
  return 0;
}

uint32_t TcpSocket::StartConnect(const SocketAddress& address) {
  if (fd_ < 0) return WSAENOTSOCK;
  if (Sys().Connect(fd_, address.get(), address.length) == 0) return 0;
  // An interrupted connect carries on in the kernel, so EINTR counts as in progress; it must be
  // waited for, not called again.
  if (errno != EINPROGRESS && errno != EINTR) return WsaErrorFromErrno(errno);
  return WSAEWOULDBLOCK;
}

// Writability only shows that the attempt has ended. SO_ERROR tells how, and reading it clears it,
// so a second call would not report the same failure again.
uint32_t TcpSocket::ConnectResult() const {
  int so_error = 0;
  if (Sys().GetSocketError(fd_, &so_error) != 0) return WsaErrorFromErrno(errno);
  return so_error == 0 ? 0 : WsaErrorFromErrno(so_error);
}

uint32_t TcpSocket::Connect(const SocketAddress& address, uint32_t timeout_ms) {
  uint32_t err = StartConnect(address);
  if (err != WSAEWOULDBLOCK) return err;
  // A time-out here does not stop the connect in the kernel; closing the socket does.
  if (uint32_t wait = WaitWritable(timeout_ms)) return wait;
  return ConnectResult();
}

uint32_t TcpSocket::Connect(const sockaddr_in& address, uint32_t timeout_ms) {
  return Connect(SocketAddress::From(address), timeout_ms);
}

uint32_t TcpSocket::Bind(const SocketAddress& address) {
  if (fd_ < 0) return WSAENOTSOCK;
  if (Sys().Bind(fd_, address.get(), address.length) != 0) return WsaErrorFromErrno(errno);
  return 0;
}

uint32_t TcpSocket::Bind(const sockaddr_in& address) { return Bind(SocketAddress::From(address)); }

uint32_t TcpSocket::Listen(int backlog) {
  SocketAddress bound;
  if (uint32_t err = LocalAddress(&bound)) return err;
  // Port 0 in the local address means that no bind took place.
  if (bound.port() == 0) return WSAEINVAL;
  if (Sys().Listen(fd_, backlog) != 0) return WsaErrorFromErrno(errno);
  return 0;
}

uint32_t TcpSocket::Accept(TcpSocket& into, sockaddr_in* peer, uint32_t timeout_ms) {
  if (fd_ < 0) return WSAENOTSOCK;
  // Taken once, so connections that vanish before being accepted do not restart the time-out.
  const auto start = SteadyClock::now();
  for (;;) {
    sockaddr_storage from{};
    socklen_t length = sizeof(from);
    int fd = Sys().Accept(fd_, reinterpret_cast<sockaddr*>(&from), &length);
    if (fd >= 0) {
      // Only after a successful accept, so `into` keeps its old socket on failure.
      into.Close();
      into.fd_ = fd;
      if (peer) {
        *peer = sockaddr_in{};
        // An IPv6 caller leaves `peer` all zero, with no family set.
        if (from.ss_family == AF_INET) std::memcpy(peer, &from, sizeof(*peer));
      }
      return 0;
    }
    // A connection that went away before it was taken is skipped, as are interruptions.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED) {
      return WsaErrorFromErrno(errno);
    }
    // Tested after the attempt, so a time-out of 0 still takes a connection already queued.
    const int left = PollTimeout(timeout_ms, start);
    if (left == 0) return WSAETIMEDOUT;
    if (uint32_t err = Wait(POLLIN, left < 0 ? kWaitForever : static_cast<uint32_t>(left))) return err;
  }
}

uint32_t TcpSocket::LocalAddress(sockaddr_in* address) const {
  if (fd_ < 0) return WSAENOTSOCK;
  socklen_t length = sizeof(*address);
  if (Sys().GetSockName(fd_, reinterpret_cast<sockaddr*>(address), &length) != 0) return WsaErrorFromErrno(errno);
  return 0;
}

uint32_t TcpSocket::LocalAddress(SocketAddress* address) const {
  if (fd_ < 0) return WSAENOTSOCK;
  address->length = sizeof(address->storage);
  if (Sys().GetSockName(fd_, reinterpret_cast<sockaddr*>(&address->storage), &address->length) != 0) {
    return WsaErrorFromErrno(errno);
  }
  return 0;
}

uint16_t TcpSocket::LocalPort() const {
  SocketAddress bound;
  return LocalAddress(&bound) == 0 ? bound.port() : 0;
}

// The time-out covers all the bytes together, not each piece. After -1, some of the data may
// already have been sent, and the count is not reported. A size of 0 returns 0 without calling the
// system.
int TcpSocket::Send(const void* data, size_t size, uint32_t timeout_ms, uint32_t* error) {
  *error = 0;
  if (fd_ < 0) {
    *error = WSAENOTSOCK;
    return -1;
  }
  const auto start = SteadyClock::now();
  const char* p = static_cast<const char*>(data);
  size_t done = 0;
  while (done < size) {
    const int n = SendSome(p + done, size - done, error);
    if (n < 0) return -1;
    if (n > 0) {
      // The socket may take part of the data: if 6000 of 10000 bytes go, the next pass sends 4000
      // from offset 6000.
      done += static_cast<size_t>(n);
      continue;
    }
    // The cast turns -1 into 0xFFFFFFFF, which is kWaitForever. A 0 makes Wait look once more
    // without waiting, then report WSAETIMEDOUT.
    if (uint32_t err = Wait(POLLOUT, static_cast<uint32_t>(PollTimeout(timeout_ms, start)))) {
      *error = err;
      return -1;
    }
  }
  return static_cast<int>(size);
}

int TcpSocket::SendSome(const void* data, size_t size, uint32_t* error) {
  *error = 0;
  if (fd_ < 0) {
    *error = WSAENOTSOCK;
    return -1;
  }
  for (;;) {
    const ssize_t n = Sys().Send(fd_, data, size);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    // A full send buffer is no error: 0 with `*error` still 0 tells Send to wait for room.
    if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
    *error = WsaErrorFromErrno(errno);
    return -1;
  }
}

int TcpSocket::Receive(void* buffer, size_t size, uint32_t timeout_ms, uint32_t* error) {
  *error = 0;
  if (fd_ < 0) {
    *error = WSAENOTSOCK;
    return -1;
  }
  const auto start = SteadyClock::now();
  for (;;) {
    ssize_t n = Sys().Recv(fd_, buffer, size);
    // End of stream comes back as 0 with `*error` 0, so it differs from a time-out, which is -1.
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      *error = WsaErrorFromErrno(errno);
      return -1;
    }
    int left = PollTimeout(timeout_ms, start);
    if (left == 0) {
      *error = WSAETIMEDOUT;
      return -1;
    }
    // Readiness is only a hint; the loop reads again, and that read delivers the data, the end of
    // stream or the socket's error.
    if (uint32_t err = Wait(POLLIN, left < 0 ? kWaitForever : static_cast<uint32_t>(left))) {
      *error = err;
      return -1;
    }
  }
}

uint32_t TcpSocket::PendingBytes(uint32_t* count) const {
  *count = 0;
  if (fd_ < 0) return WSAENOTSOCK;
  // FIONREAD fills an int, so it is read into one and converted afterwards, a negative value
  // becoming 0.
  int n = 0;
  if (Sys().BytesReadable(fd_, &n) != 0) return WsaErrorFromErrno(errno);
  *count = n > 0 ? static_cast<uint32_t>(n) : 0;
  return 0;
}

uint32_t TcpSocket::WaitReadable(uint32_t timeout_ms) const { return Wait(POLLIN, timeout_ms); }
uint32_t TcpSocket::WaitWritable(uint32_t timeout_ms) const { return Wait(POLLOUT, timeout_ms); }

uint32_t TcpSocket::Wait(short events, uint32_t timeout_ms) const {
  if (fd_ < 0) return WSAENOTSOCK;
  const auto start = SteadyClock::now();
  for (;;) {
    pollfd p{fd_, events, 0};
    // Recomputed on each pass, so a signal that interrupts the poll does not start the time-out
    // again.
    int r = PollUnlessCancelled(&p, PollTimeout(timeout_ms, start));
    if (r > 0) return 0;  // ready, or an error/hang-up the next call reports
    // A cancel request also arrives as 0, so even a kWaitForever wait can end with WSAETIMEDOUT.
    if (r == 0) return WSAETIMEDOUT;
    if (errno != EINTR) return WsaErrorFromErrno(errno);
  }
}

uint32_t TcpSocket::SetOption(int level, int name, int value) {
  if (fd_ < 0) return WSAENOTSOCK;
  if (Sys().SetSockOpt(fd_, level, name, &value, sizeof(value)) != 0) return WsaErrorFromErrno(errno);
  return 0;
}

uint32_t TcpSocket::SetBlocking(bool blocking) {
  if (fd_ < 0) return WSAENOTSOCK;
  // In blocking mode the system calls themselves wait, so the time-outs given to Send, Receive and
  // Accept no longer bound them.
  if (Sys().SetNonBlocking(fd_, !blocking) != 0) return WsaErrorFromErrno(errno);
  return 0;
}

void TcpSocket::Shutdown() {
  // Read once, so the value tested is the value used. It stays in `fd_` because the owner still
  // has to close it.
  const int fd = fd_.load();
  if (fd >= 0) Sys().Shutdown(fd, SHUT_RDWR);
}

void TcpSocket::Close() {
  // The object is emptied before the close, so a repeated Close, or the destructor after Close or
  // Release, finds -1 and does nothing.
  const int fd = fd_.exchange(-1);
  if (fd >= 0) Sys().Close(fd);
}

bool IsAddressLiteral(std::string_view name) {
  // A string_view need not end in a null byte, which inet_pton requires.
  std::string text(name);
  in_addr a4;
  in6_addr a6;
  return inet_pton(AF_INET, text.c_str(), &a4) == 1 || inet_pton(AF_INET6, text.c_str(), &a6) == 1;
}

bool IsValidHostName(std::string_view name) {
  if (name.empty() || name.size() > 253) return false;
  // Checked before the labels, because the colons of an IPv6 address would fail the loop below.
  if (IsAddressLiteral(name)) return true;
  size_t label = 0;
  char prev = '.';
  for (char c : name) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (c == '.') {
      // Refuses an empty label (".a", "a..b") and one that ends in a hyphen ("a-.b").
      if (label == 0 || prev == '-') return false;
      label = 0;
    } else if (alnum || c == '-') {
      if (c == '-' && label == 0) return false;
      if (++label > 63) return false;
    } else {
      return false;
    }
    prev = c;
  }
  // The last label has no dot after it to trigger the hyphen check, so "host-" is caught here. One
  // trailing dot, as in "host.", passes.
  return prev != '-';
}

uint32_t Resolve(std::string_view host, uint16_t port, std::vector<SocketAddress>& out, bool passive) {
  out.clear();
  // `passive` matters only for an empty host; a named one resolves the same way with or without
  // it.
  const bool wildcard = passive && host.empty();
  if (!wildcard && !IsValidHostName(host)) return WSAHOST_NOT_FOUND;
  const std::string name(host);
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver may list the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | (wildcard ? AI_PASSIVE : 0);
  addrinfo* found = nullptr;
  if (getaddrinfo(wildcard ? nullptr : name.c_str(), service.c_str(), &hints, &found) != 0) return WSAHOST_NOT_FOUND;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    // The length check keeps the copy below within `storage`.
    if ((a->ai_family != AF_INET && a->ai_family != AF_INET6) || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    SocketAddress address;
    std::memcpy(&address.storage, a->ai_addr, a->ai_addrlen);
    address.length = a->ai_addrlen;
    out.push_back(address);
  }
  freeaddrinfo(found);
  return out.empty() ? WSAHOST_NOT_FOUND : 0;
}

uint32_t ResolveIPv4(std::string_view host, uint16_t port, sockaddr_in& out) {
  // Filled before the name is checked, so a refused name still leaves the family and port set,
  // with a zero address.
  out = sockaddr_in{};
  out.sin_family = AF_INET;
  out.sin_port = htons(port);
  if (!IsValidHostName(host)) return WSAHOST_NOT_FOUND;
  const std::string name(host);
  addrinfo hints{};
  // An IPv6 literal passes the name check but has no IPv4 result, so it ends as WSAHOST_NOT_FOUND.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) == 0 && found) {
    out.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return 0;
  }
  if (inet_pton(AF_INET, name.c_str(), &out.sin_addr) == 1) return 0;
  return WSAHOST_NOT_FOUND;
}

}  // namespace qvnx::net
