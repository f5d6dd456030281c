/*
 * Forwards each socket operation to the matching system call, and picks which implementation the
 * rest of the layer uses. Callers go through Sys(), which reads one process-wide atomic pointer:
 * null selects the static POSIX object, anything else the installed replacement. ScopedSocketCalls
 * sets that pointer on construction and clears it on destruction.
 */
#include "platform/net/socket_calls.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>

namespace qvnx::net {

namespace {
PosixSocketCalls g_posix;
std::atomic<SocketCalls*> g_installed{nullptr};
}  // namespace

int PosixSocketCalls::Socket(int domain, int type, int protocol) { return ::socket(domain, type, protocol); }

int PosixSocketCalls::Connect(int fd, const sockaddr* addr, socklen_t len) { return ::connect(fd, addr, len); }

int PosixSocketCalls::Bind(int fd, const sockaddr* addr, socklen_t len) { return ::bind(fd, addr, len); }

int PosixSocketCalls::Listen(int fd, int backlog) { return ::listen(fd, backlog); }

int PosixSocketCalls::Accept(int fd, sockaddr* addr, socklen_t* len) {
  // The flags are applied as the socket is made, so no moment exists in which it could block or
  // leak into an exec'd child.
  return ::accept4(fd, addr, len, SOCK_NONBLOCK | SOCK_CLOEXEC);
}

int PosixSocketCalls::GetSockName(int fd, sockaddr* addr, socklen_t* len) { return ::getsockname(fd, addr, len); }

int PosixSocketCalls::Poll(pollfd* fds, nfds_t count, int timeout_ms) { return ::poll(fds, count, timeout_ms); }

ssize_t PosixSocketCalls::Send(int fd, const void* data, size_t size) {
  return ::send(fd, data, size, MSG_NOSIGNAL);
}

ssize_t PosixSocketCalls::Recv(int fd, void* buffer, size_t size) { return ::recv(fd, buffer, size, 0); }

int PosixSocketCalls::BytesReadable(int fd, int* count) { return ::ioctl(fd, FIONREAD, count); }

int PosixSocketCalls::GetSocketError(int fd, int* err) {
  // In-out argument: getsockopt needs the room available in `err` before it writes there.
  socklen_t len = sizeof(*err);
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, err, &len);
}

int PosixSocketCalls::SetSockOpt(int fd, int level, int name, const void* value, socklen_t len) {
  return ::setsockopt(fd, level, name, value, len);
}

int PosixSocketCalls::SetNonBlocking(int fd, bool on) {
  // F_SETFL replaces the whole status-flag set, so the current flags are read first and only
  // O_NONBLOCK changes.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0) return -1;
  return ::fcntl(fd, F_SETFL, on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK);
}

int PosixSocketCalls::Shutdown(int fd, int how) { return ::shutdown(fd, how); }

int PosixSocketCalls::Close(int fd) { return ::close(fd); }

SocketCalls& Sys() {
  SocketCalls* calls = g_installed.load();
  return calls ? *calls : g_posix;
}

ScopedSocketCalls::ScopedSocketCalls(SocketCalls* calls) { g_installed.store(calls); }
// Stores null, not the object installed before, so scopes do not nest: when an inner one ends,
// Sys() is back to POSIX.
ScopedSocketCalls::~ScopedSocketCalls() { g_installed.store(nullptr); }

}  // namespace qvnx::net
