#include "QVNXGateway/snpp/snpp_connection.h"

#include <sys/ioctl.h>

#include <algorithm>

#include "platform/net/net_errors.h"
#include "platform/sync/cancel.h"
#include "platform/sync/clock.h"

namespace {

constexpr size_t kReadChunk = 1024;

}  // namespace

SnppConnection::~SnppConnection() { Close(); }

uint32_t SnppConnection::Create(bool tls) {
  Close();
  m_isTls = tls;
  if (tls) return m_tls.Create(nullptr, 0, 0) ? 0 : m_tls.GetLastError();
  return m_socket.Create();
}

uint32_t SnppConnection::Connect(const sockaddr_in& address, const std::string& host) {
  uint32_t err = 0;
  if (m_isTls) {
    if (!m_tls.Connect(&address, sizeof(address), host.c_str())) {
      err = m_tls.GetLastError();
      if (err == 0) err = qvnx::net::SEC_E_INTERNAL_ERROR;
    }
  } else {
    err = m_socket.Connect(address, kConnectTimeoutMs);
  }
  if (err != 0) {
    Close();
    return err;
  }
  m_open = true;
  return 0;
}

void SnppConnection::Close() {
  if (m_isTls) {
    m_tls.Close();
  } else {
    m_socket.Close();
  }
  m_open = false;
  m_buffer.clear();
  m_searched = 0;
}

bool SnppConnection::Send(std::string_view data) {
  if (!m_open) return false;
  bool sent = false;
  if (m_isTls) {
    sent = m_tls.Send(data.data(), static_cast<int>(data.size()), 0) == static_cast<int>(data.size());
  } else {
    uint32_t err = 0;
    sent = m_socket.Send(data.data(), data.size(), kSendTimeoutMs, &err) == static_cast<int>(data.size());
  }
  if (!sent) Close();  // a socket that cannot take the command is of no further use
  return sent;
}

SnppConnection::Line SnppConnection::ReadLine(uint32_t startTick, uint32_t waitMs) {
  for (;;) {
    const size_t end = FindLineEnd();
    if (end != std::string::npos) {
      if (end + 2 > kMaxLineBytes) return TooLong();
      Line line = TakeLine(end + 2);
      line.Complete = true;
      return line;
    }
    if (m_buffer.size() >= kMaxLineBytes) return TooLong();
    if (!m_open || qvnx::sync::CancelRequested()) break;  // closed, or the service stops
    const uint32_t spent = qvnx::sync::TickCount() - startTick;  // unsigned: right across the wrap
    if (spent >= waitMs) break;
    if (!WaitReadable(std::min(waitMs - spent, kSliceMs))) continue;
    if (ReadAvailable() < 0) {
      // The server ended the connection (or the socket failed): nothing more can come, so the
      // connection counts as closed and the next attempt opens a new one.
      Line rest = TakeLine(m_buffer.size());
      Close();
      return rest;
    }
  }
  return TakeLine(m_buffer.size());
}

size_t SnppConnection::FindLineEnd() {
  // A CR at the very end of the bytes searched may begin the CR LF that the new bytes complete.
  const size_t from = m_searched > 0 ? m_searched - 1 : 0;
  const size_t end = m_buffer.find("\r\n", from);
  m_searched = end == std::string::npos ? m_buffer.size() : 0;
  return end;
}

SnppConnection::Line SnppConnection::TakeLine(size_t length) {
  Line line;
  line.Text = m_buffer.substr(0, length);
  m_buffer.erase(0, length);
  m_searched = 0;
  return line;
}

SnppConnection::Line SnppConnection::TooLong() {
  Line line = TakeLine(std::min(m_buffer.size(), kMaxLineBytes));
  line.TooLong = true;
  Close();
  return line;
}

bool SnppConnection::WaitReadable(uint32_t ms) {
  return (m_isTls ? m_tls.WaitReadable(ms) : m_socket.WaitReadable(ms)) == 0;
}

int SnppConnection::ReadAvailable() {
  char chunk[kReadChunk];
  uint32_t waiting = 0;
  if (m_isTls) {
    // The socket was readable: nothing waiting means the peer ended the connection.
    if (m_tls.IOCtl(FIONREAD, &waiting) != 0 || waiting == 0) return -1;
    const int n = m_tls.Receive(chunk, static_cast<int>(sizeof(chunk)), 0);
    if (n <= 0) return 0;
    m_buffer.append(chunk, static_cast<size_t>(n));
    return n;
  }
  if (m_socket.PendingBytes(&waiting) != 0 || waiting == 0) return -1;
  uint32_t err = 0;
  const int n = m_socket.Receive(chunk, std::min<size_t>(waiting, sizeof(chunk)), 0, &err);
  if (n <= 0) return -1;
  m_buffer.append(chunk, static_cast<size_t>(n));
  return n;
}
