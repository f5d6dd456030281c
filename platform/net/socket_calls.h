#pragma once
// The system calls of the socket layer, behind one seam so that tests can make any of them fail
// (override one method of PosixSocketCalls and install it with ScopedSocketCalls). Every call keeps the
// POSIX contract: -1 and errno on failure.
//
// Thread-safety: the installed object is read by every socket operation; install and remove it only in
// test set-up, while no socket is in use.

#include <poll.h>
#include <sys/socket.h>
#include <sys/types.h>

namespace qvnx::net {

class SocketCalls {
 public:
  virtual ~SocketCalls() = default;
  virtual int Socket(int domain, int type, int protocol) = 0;
  virtual int Connect(int fd, const sockaddr* addr, socklen_t len) = 0;
  virtual int Bind(int fd, const sockaddr* addr, socklen_t len) = 0;
  virtual int Listen(int fd, int backlog) = 0;
  // accept4() giving a non-blocking, close-on-exec socket.
  virtual int Accept(int fd, sockaddr* addr, socklen_t* len) = 0;
  virtual int GetSockName(int fd, sockaddr* addr, socklen_t* len) = 0;
  virtual int Poll(pollfd* fds, nfds_t count, int timeout_ms) = 0;
  // send() with MSG_NOSIGNAL added: a closed peer gives EPIPE, never SIGPIPE.
  virtual ssize_t Send(int fd, const void* data, size_t size) = 0;
  virtual ssize_t Recv(int fd, void* buffer, size_t size) = 0;
  // ioctl(FIONREAD): bytes waiting to be read.
  virtual int BytesReadable(int fd, int* count) = 0;
  virtual int GetSocketError(int fd, int* err) = 0;
  virtual int SetSockOpt(int fd, int level, int name, const void* value, socklen_t len) = 0;
  // fcntl(O_NONBLOCK) on or off.
  virtual int SetNonBlocking(int fd, bool on) = 0;
  virtual int Shutdown(int fd, int how) = 0;
  virtual int Close(int fd) = 0;
};

class PosixSocketCalls : public SocketCalls {
 public:
  int Socket(int domain, int type, int protocol) override;
  int Connect(int fd, const sockaddr* addr, socklen_t len) override;
  int Bind(int fd, const sockaddr* addr, socklen_t len) override;
  int Listen(int fd, int backlog) override;
  int Accept(int fd, sockaddr* addr, socklen_t* len) override;
  int GetSockName(int fd, sockaddr* addr, socklen_t* len) override;
  int Poll(pollfd* fds, nfds_t count, int timeout_ms) override;
  ssize_t Send(int fd, const void* data, size_t size) override;
  ssize_t Recv(int fd, void* buffer, size_t size) override;
  int BytesReadable(int fd, int* count) override;
  int GetSocketError(int fd, int* err) override;
  int SetSockOpt(int fd, int level, int name, const void* value, socklen_t len) override;
  int SetNonBlocking(int fd, bool on) override;
  int Shutdown(int fd, int how) override;
  int Close(int fd) override;
};

// The calls in use (the POSIX ones unless a test installed others).
SocketCalls& Sys();

// Sys().Poll of one descriptor for up to `timeout_ms` (-1: no limit). A thread with a cancel scope
// (platform/sync/cancel.h) polls in slices and gets 0, as on a time-out, once its cancel is requested.
int PollUnlessCancelled(pollfd* fd, int timeout_ms);

// Installs `calls` (not owned) for the life of the scope.
class ScopedSocketCalls {
 public:
  explicit ScopedSocketCalls(SocketCalls* calls);
  ~ScopedSocketCalls();
  ScopedSocketCalls(const ScopedSocketCalls&) = delete;
  ScopedSocketCalls& operator=(const ScopedSocketCalls&) = delete;
};

}  // namespace qvnx::net
