#pragma once
// A TCP socket over IPv4 (POSIX sockets behind the SocketCalls seam): a client that connects, or a
// listening socket that accepts connections into other TcpSocket objects.
//
// The descriptor is non-blocking from Create on; every operation waits with poll() up to the time-out
// it is given (kWaitForever waits without limit), so a silent peer never blocks a thread for good.
// Failures return the Winsock-style code of net_errors.h (WSAETIMEDOUT when a time-out passes).
// One object belongs to one thread at a time; it holds no locks. The destructor closes the socket.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qvnx::net {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Makes the socket (closing one held before). 0 or the socket error.
  uint32_t Create();
  // Connects to `address`; 0, WSAETIMEDOUT after `timeout_ms`, WSAECONNREFUSED, ... A socket that
  // failed to connect stays open (Close it before the next Create).
  uint32_t Connect(const sockaddr_in& address, uint32_t timeout_ms);
  // Binds to `address` (port 0: a free port, see LocalAddress). 0 or the socket error.
  uint32_t Bind(const sockaddr_in& address);
  // Listens on the bound socket; WSAEINVAL when it is not bound (an unbound socket would otherwise
  // listen on every address). 0 or the socket error.
  uint32_t Listen(int backlog);
  // Waits up to `timeout_ms` for a connection and accepts it into `into` (closing a socket held there
  // before); `peer` (optional) gets the caller's address. 0, WSAETIMEDOUT or the socket error.
  uint32_t Accept(TcpSocket& into, sockaddr_in* peer, uint32_t timeout_ms);
  // The address the socket is bound to. 0 or the socket error.
  uint32_t LocalAddress(sockaddr_in* address) const;
  // Sends all `size` bytes. Returns `size`, or -1 with `*error` set (time-out: WSAETIMEDOUT).
  int Send(const void* data, size_t size, uint32_t timeout_ms, uint32_t* error);
  // Waits up to `timeout_ms` for data and reads what is there, at most `size` bytes. Returns the
  // count (> 0), 0 when the peer closed the connection, -1 with `*error` set (WSAETIMEDOUT when
  // nothing came in time). A timeout of 0 only looks.
  int Receive(void* buffer, size_t size, uint32_t timeout_ms, uint32_t* error);
  // Bytes waiting on the socket (FIONREAD). 0 or the socket error.
  uint32_t PendingBytes(uint32_t* count) const;
  // Waits until the socket is readable (data or end of stream); 0, WSAETIMEDOUT or the error.
  uint32_t WaitReadable(uint32_t timeout_ms) const;
  uint32_t WaitWritable(uint32_t timeout_ms) const;
  void Close();

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  uint32_t Wait(short events, uint32_t timeout_ms) const;
  int fd_ = -1;
};

// Resolves `host` for an IPv4 connection to `port`: by name first (the first address), then as a
// dotted address. 0 or WSAHOST_NOT_FOUND (also for an empty name or one with bytes that no host name
// holds).
uint32_t ResolveIPv4(std::string_view host, uint16_t port, sockaddr_in& out);

// True when `name` is a host name (RFC 1123 labels of letters, digits and "-", dots between) or an
// IPv4 or bracket-less IPv6 address literal.
bool IsValidHostName(std::string_view name);
// True for an IPv4 or IPv6 address literal.
bool IsAddressLiteral(std::string_view name);

}  // namespace qvnx::net
