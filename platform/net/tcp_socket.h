#pragma once
// A TCP socket over IPv4 or IPv6 (POSIX sockets behind the SocketCalls seam): a client that connects,
// or a listening socket that accepts connections into other TcpSocket objects. The one TCP core of the
// layers: the SMSC kit and the RPC endpoints are built on it.
//
// The descriptor is non-blocking from Create on; every operation waits with poll() up to the time-out
// it is given (kWaitForever waits without limit), so a silent peer never blocks a thread for good.
// Failures return the Winsock-style code of net_errors.h (WSAETIMEDOUT when a time-out passes).
// One object belongs to one thread at a time; it holds no locks. Shutdown alone may come from any
// thread (it ends a blocked wait). The destructor closes the socket.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace qvnx::net {

constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

// An IPv4 or IPv6 socket address.
struct SocketAddress {
  sockaddr_storage storage{};
  socklen_t length = 0;

  int family() const { return storage.ss_family; }
  const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&storage); }
  uint16_t port() const;
  static SocketAddress From(const sockaddr_in& address);
};

class TcpSocket {
 public:
  TcpSocket() = default;
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Makes the socket of `family` (AF_INET or AF_INET6), closing one held before. 0 or the socket error.
  [[nodiscard]] uint32_t Create(int family = AF_INET);
  // Connects to `address`; 0, WSAETIMEDOUT after `timeout_ms`, WSAECONNREFUSED, ... A socket that
  // failed to connect stays open (Close it before the next Create).
  [[nodiscard]] uint32_t Connect(const SocketAddress& address, uint32_t timeout_ms);
  [[nodiscard]] uint32_t Connect(const sockaddr_in& address, uint32_t timeout_ms);
  // The steps of Connect, for callers that wait in their own way: StartConnect gives 0 when connected
  // at once, WSAEWOULDBLOCK while the connect goes on (wait with WaitWritable), or the error;
  // ConnectResult then gives 0 or the error the connect ended with.
  [[nodiscard]] uint32_t StartConnect(const SocketAddress& address);
  [[nodiscard]] uint32_t ConnectResult() const;
  // Binds to `address` (port 0: a free port, see LocalAddress). 0 or the socket error.
  [[nodiscard]] uint32_t Bind(const SocketAddress& address);
  [[nodiscard]] uint32_t Bind(const sockaddr_in& address);
  // Listens on the bound socket; WSAEINVAL when it is not bound (an unbound socket would otherwise
  // listen on every address). 0 or the socket error.
  [[nodiscard]] uint32_t Listen(int backlog);
  // Waits up to `timeout_ms` for a connection and accepts it into `into` (closing a socket held there
  // before); `peer` (optional) gets the caller's address. 0, WSAETIMEDOUT or the socket error.
  [[nodiscard]] uint32_t Accept(TcpSocket& into, sockaddr_in* peer, uint32_t timeout_ms);
  // The address the socket is bound to. 0 or the socket error.
  [[nodiscard]] uint32_t LocalAddress(sockaddr_in* address) const;
  [[nodiscard]] uint32_t LocalAddress(SocketAddress* address) const;
  // The port the socket is bound to; 0 when it is not bound or cannot tell.
  uint16_t LocalPort() const;
  // Sends all `size` bytes. Returns `size`, or -1 with `*error` set (time-out: WSAETIMEDOUT).
  int Send(const void* data, size_t size, uint32_t timeout_ms, uint32_t* error);
  // Sends what the socket takes now without waiting: the count (0 when it takes nothing), or -1 with
  // `*error` set.
  int SendSome(const void* data, size_t size, uint32_t* error);
  // Waits up to `timeout_ms` for data and reads what is there, at most `size` bytes. Returns the
  // count (> 0), 0 when the peer closed the connection, -1 with `*error` set (WSAETIMEDOUT when
  // nothing came in time). A timeout of 0 only looks.
  int Receive(void* buffer, size_t size, uint32_t timeout_ms, uint32_t* error);
  // Bytes waiting on the socket (FIONREAD). 0 or the socket error.
  [[nodiscard]] uint32_t PendingBytes(uint32_t* count) const;
  // Waits until the socket is readable (data or end of stream); 0, WSAETIMEDOUT or the error.
  [[nodiscard]] uint32_t WaitReadable(uint32_t timeout_ms) const;
  [[nodiscard]] uint32_t WaitWritable(uint32_t timeout_ms) const;
  // setsockopt with an int value. 0 or the socket error.
  [[nodiscard]] uint32_t SetOption(int level, int name, int value);
  // Blocking mode for a descriptor handed to code that reads and writes it directly (see Release).
  [[nodiscard]] uint32_t SetBlocking(bool blocking);
  // Ends both directions (a blocked wait on the socket returns); the socket stays open. Any thread.
  void Shutdown();
  void Close();
  // Gives up the descriptor (the caller closes it); the object is empty afterwards.
  int Release() { return fd_.exchange(-1); }

  bool IsOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }

 private:
  [[nodiscard]] uint32_t Wait(short events, uint32_t timeout_ms) const;
  std::atomic<int> fd_{-1};  // set by the owner; read by Shutdown from other threads
};

// Resolves `host` for TCP to `port`: every address it has, IPv4 and IPv6, in the resolver's order. With
// `passive` an empty host gives the wildcard addresses (for a listener). 0 or WSAHOST_NOT_FOUND (also for
// a name with bytes that no host name holds).
[[nodiscard]] uint32_t Resolve(std::string_view host, uint16_t port, std::vector<SocketAddress>& out,
    bool passive = false);

// Resolves `host` for an IPv4 connection to `port`: by name first (the first address), then as a
// dotted address. 0 or WSAHOST_NOT_FOUND (also for an empty name or one with bytes that no host name
// holds).
[[nodiscard]] uint32_t ResolveIPv4(std::string_view host, uint16_t port, sockaddr_in& out);

// True when `name` is a host name (RFC 1123 labels of letters, digits and "-", dots between) or an
// IPv4 or bracket-less IPv6 address literal.
bool IsValidHostName(std::string_view name);
// True for an IPv4 or IPv6 address literal.
bool IsAddressLiteral(std::string_view name);

}  // namespace qvnx::net
