#pragma once
// The TCP client socket of one kit connection: the net layer's socket (IPv4 or IPv6, its system-call
// seam underneath) with the kit's waits. Time limits are measured with the installed clock
// (platform/sync/clock.h); the socket is polled in short slices so that a cancel flag is seen promptly.
//
// Thread-safety: one thread connects and reads; Send, Shutdown and Close may come from other threads
// but must be serialised by the caller (the connection's write lock). Shutdown wakes a blocked Read.

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/net/tcp_socket.h"

namespace qvnx::smsc {

class KitSocket {
 public:
  KitSocket() = default;
  KitSocket(const KitSocket&) = delete;
  KitSocket& operator=(const KitSocket&) = delete;

  // Resolves `host` and connects to the first address that answers within `timeout_ms` in all.
  // kSxSuccess, kSxErrHostNotFound, kSxErrRefused, kSxErrConnectTimeout, kSxErrSocket; kSxErrSocket
  // also when `cancel` became set.
  [[nodiscard]] uint32_t Connect(const std::string& host, uint16_t port, uint32_t timeout_ms,
      const std::atomic<bool>& cancel);

  // Writes all of `data` within `timeout_ms`: kSxSuccess or kSxErrSend.
  [[nodiscard]] uint32_t Send(std::string_view data, uint32_t timeout_ms);

  // Waits up to `wait_ms` (real time) for data and appends what is there to `buffer`.
  enum class ReadResult { kData, kNothing, kClosed, kError };
  ReadResult Read(std::string* buffer, uint32_t wait_ms);

  // Ends both directions; a blocked Read returns kClosed.
  void Shutdown();
  void Close();

  bool IsOpen() const { return socket_.IsOpen(); }
  uint16_t LocalPort() const { return socket_.LocalPort(); }

 private:
  [[nodiscard]] uint32_t ConnectOne(const net::SocketAddress& address, uint64_t deadline,
      const std::atomic<bool>& cancel);
  net::TcpSocket socket_;
};

}  // namespace qvnx::smsc
