/*
 * Connects, writes and reads one TCP socket under time limits. Connect resolves the host and tries
 * its addresses through ConnectOne, and Send pushes the data out piece by piece; both turn their
 * limit into one deadline at the start and wait in slices from SliceUntil. Read makes a single
 * wait and sorts the outcome into a ReadResult.
 */
#include "platform/smsc/kit_socket.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <vector>

#include "platform/net/net_errors.h"
#include "platform/smsc/smsc.h"
#include "platform/sync/clock.h"

namespace qvnx::smsc {

namespace {

// Longest single wait in the connect and send loops. ConnectOne checks the cancel flag between
// waits, so this also bounds how late it reacts.
constexpr uint32_t kSliceMs = 50;

uint64_t NowMs() { return sync::GetClock().MonotonicMs(); }

// Real milliseconds to poll for: a slice, or less when the deadline is nearer.
uint32_t SliceUntil(uint64_t deadline) {
  uint64_t now = NowMs();
  // Testing first keeps the unsigned difference from wrapping. With a deadline of 1000, a time of
  // 900 gives 50, 980 gives 20 and 1000 gives 0, which callers take as expired.
  if (now >= deadline) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(deadline - now, kSliceMs));
}

uint32_t ConnectFailure(uint32_t wsa_error) { return wsa_error == net::WSAECONNREFUSED ? kSxErrRefused : kSxErrSocket; }

}  // namespace

uint32_t KitSocket::ConnectOne(const net::SocketAddress& address, uint64_t deadline, const std::atomic<bool>& cancel) {
  if (socket_.Create(address.family()) != 0) return kSxErrSocket;
  uint32_t rc = socket_.StartConnect(address);
  while (rc == net::WSAEWOULDBLOCK) {
    if (cancel.load()) {
      socket_.Close();
      return kSxErrSocket;
    }
    const uint32_t slice = SliceUntil(deadline);
    if (slice == 0) {
      socket_.Close();
      return kSxErrConnectTimeout;
    }
    const uint32_t wait = socket_.WaitWritable(slice);
    // Writable means only that the attempt has ended, so the socket is asked how. After a mere
    // time-out rc stays WSAEWOULDBLOCK and the loop goes round again.
    if (wait == 0) rc = socket_.ConnectResult();
    else if (wait != net::WSAETIMEDOUT) rc = wait;
  }
  if (rc != 0) {
    socket_.Close();
    return ConnectFailure(rc);
  }
  // Small PDUs go out at once; a peer that vanished without a word is noticed in the end. Both are
  // tunings: a socket without them still works.
  (void)socket_.SetOption(IPPROTO_TCP, TCP_NODELAY, 1);
  (void)socket_.SetOption(SOL_SOCKET, SO_KEEPALIVE, 1);
  return kSxSuccess;
}

uint32_t KitSocket::Connect(const std::string& host, uint16_t port, uint32_t timeout_ms,
                            const std::atomic<bool>& cancel) {
  Close();
  // Taken before the name look-up, so the look-up and all addresses share one limit.
  uint64_t deadline = NowMs() + timeout_ms;
  std::vector<net::SocketAddress> addresses;
  if (host.empty() || net::Resolve(host, port, addresses) != 0) return kSxErrHostNotFound;
  uint32_t rc = kSxErrHostNotFound;
  for (const net::SocketAddress& address : addresses) {
    rc = ConnectOne(address, deadline, cancel);
    // Other failures move on to the next address, and the last one tried supplies the result. A
    // spent deadline would leave no time for the rest.
    if (rc == kSxSuccess || rc == kSxErrConnectTimeout || cancel.load()) break;
  }
  return rc;
}

uint32_t KitSocket::Send(std::string_view data, uint32_t timeout_ms) {
  uint64_t deadline = NowMs() + timeout_ms;
  while (!data.empty()) {
    uint32_t error = 0;
    const int n = socket_.SendSome(data.data(), data.size(), &error);
    if (n < 0) return kSxErrSend;
    if (n > 0) {
      data.remove_prefix(static_cast<size_t>(n));
      continue;
    }
    const uint32_t slice = SliceUntil(deadline);
    // Part of the data may have gone out by now, so the peer can be left with an incomplete PDU.
    if (slice == 0) return kSxErrSend;
    // A time-out here only ends the slice; an error shows at the next send.
    (void)socket_.WaitWritable(slice);
  }
  return kSxSuccess;
}

KitSocket::ReadResult KitSocket::Read(std::string* buffer, uint32_t wait_ms) {
  if (!socket_.IsOpen()) return ReadResult::kError;
  char chunk[4096];
  uint32_t error = 0;
  const int got = socket_.Receive(chunk, sizeof(chunk), wait_ms, &error);
  if (got > 0) {
    // Appending keeps the start of a PDU from earlier reads in front of its rest. One call adds at
    // most 4096 bytes.
    buffer->append(chunk, static_cast<size_t>(got));
    return ReadResult::kData;
  }
  if (got == 0) return ReadResult::kClosed;
  if (error == net::WSAETIMEDOUT) return ReadResult::kNothing;
  return error == net::WSAECONNRESET ? ReadResult::kClosed : ReadResult::kError;
}

void KitSocket::Shutdown() { socket_.Shutdown(); }

void KitSocket::Close() { socket_.Close(); }

}  // namespace qvnx::smsc
