#pragma once
// SnppConnection: the SNPP engine's link to its server, over a plain TCP socket or over the engine's
// TLS socket (CSslSocket), and the reader of the server's reply lines.
//
// The reader waits for one line ending in CR LF; what came when the wait ended without one is no line
// (Complete false), whatever it holds. Its waits are measured on the clock of platform/sync
// from a start tick the caller gives (so that a command's wait runs from the moment it was sent); in
// between it waits for the socket in real-time slices of at most kSliceMs, so a reply is taken as soon
// as it arrives. A peer that ended the connection ends the wait at once, and the connection then counts
// as closed (as after a failed Send), so that the engine's next attempt opens a new one. A thread whose
// cancel is requested (platform/sync/cancel.h: the service stops) ends its waits at once. Bytes after
// the first line stay for the next read until the connection is closed.
//
// A reply line is at most kMaxLineBytes long (CR LF included): a server whose line runs past that breaks
// the protocol, and the read stops there and closes the connection (so a peer that sends without end
// costs a bounded buffer and no more reading). Each pass looks for the line end only in the bytes that
// came since the last one.
//
// Failures are the Winsock-style codes of platform/net (and, for TLS, the TLS socket's last error). The
// TLS socket is borrowed from the engine, which keeps it for every connection it opens. One object
// belongs to one thread at a time.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "QVNXGateway/snpp/ssl_socket.h"
#include "platform/net/tcp_socket.h"

class SnppConnection {
 public:
  // Longest real-time wait for the socket in one pass of the reader.
  static constexpr uint32_t kSliceMs = 10;
  // The most a plain connect waits (the TLS socket has its own limits).
  static constexpr uint32_t kConnectTimeoutMs = CSslSocket::kConnectTimeoutMs;
  // The most one Send waits for the socket to take the bytes.
  static constexpr uint32_t kSendTimeoutMs = 60000;
  // The longest reply line read, CR LF included (RFC 1861 replies are short lines).
  static constexpr size_t kMaxLineBytes = 4096;

  // What one read gave: a line with its CR LF (`Complete`), or what arrived before the wait ended
  // (possibly nothing); or, when `TooLong`, the first kMaxLineBytes bytes of a line that ran past them.
  struct Line {
    std::string Text;
    bool Complete = false;
    bool TooLong = false;
  };

  explicit SnppConnection(CSslSocket& tls) : m_tls(tls) {}
  ~SnppConnection();
  SnppConnection(const SnppConnection&) = delete;
  SnppConnection& operator=(const SnppConnection&) = delete;

  // Makes the socket of the kind (a TLS connection: the TLS socket's Create, without a client
  // certificate). 0 or the socket error.
  uint32_t Create(bool tls);
  // Connects the socket made by Create; for TLS also the handshake and the server certificate checks
  // against `host`. 0 (the connection is open) or the failure code; the socket is closed on failure.
  uint32_t Connect(const sockaddr_in& address, const std::string& host);
  bool IsOpen() const { return m_open; }
  bool IsTls() const { return m_isTls; }
  // Closes the socket (TLS: close notification first) and drops what was read but not taken.
  void Close();

  // Sends all of `data`; false when the connection is not open or the socket failed (it is then closed).
  bool Send(std::string_view data);
  // One reply line with its CR LF (Complete), once it is there; otherwise, when `waitMs` of the clock
  // have passed since `startTick` or the peer closed the connection (it is then closed here too),
  // whatever arrived (possibly nothing), not Complete. A line longer than kMaxLineBytes closes the
  // connection and comes back TooLong.
  Line ReadLine(uint32_t startTick, uint32_t waitMs);

 private:
  // Waits up to `ms` (real time) until something can be read; false on time-out.
  bool WaitReadable(uint32_t ms);
  // Reads what is waiting into m_buffer: the byte count, 0 when nothing came (a TLS record without
  // data), -1 when the peer closed the connection or the socket failed.
  int ReadAvailable();
  // The offset of the first CR LF in m_buffer, looking only past what earlier calls searched; npos when
  // there is none yet.
  size_t FindLineEnd();
  // Takes the first `length` bytes of m_buffer as the line.
  Line TakeLine(size_t length);
  // Ends a line past kMaxLineBytes: keeps its start for the caller, closes the connection.
  Line TooLong();

  CSslSocket& m_tls;
  qvnx::net::TcpSocket m_socket;
  bool m_isTls = false;
  bool m_open = false;
  std::string m_buffer;
  size_t m_searched = 0;  // bytes at the start of m_buffer already known to hold no CR LF
};
