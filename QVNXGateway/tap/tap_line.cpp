// CPageEngineTAP: the serial line: writes, purges, the string waits and the modem hang-up.
#include <algorithm>

#include "QVNXGateway/modem/modem_entry.h"
#include "QVNXGateway/tap/page_engine_tap.h"
#include "platform/serial/serial_port.h"
#include "platform/sync/cancel.h"
#include "platform/sync/clock.h"

namespace {

constexpr uint32_t kPollMs = 100;
constexpr uint32_t kHangUpWaitMs = 5000;
constexpr uint32_t kHangUpPauseMs = 1000;

}  // namespace

uint32_t CPageEngineTAP::HandleValue() const { return m_port != nullptr ? m_port->Handle() : kInvalidPortHandle; }

// Write errors (and those of the line controls below) are not looked at: a dead line shows up as a
// missing answer.
void CPageEngineTAP::Write(std::string_view data, bool block) {
  if (m_port == nullptr) return;
  uint32_t written = 0;
  (void)m_port->Write(data, written);
  if (!block) ClearErrors();
}

void CPageEngineTAP::Purge(bool receive, bool transmit) {
  if (m_port != nullptr) (void)m_port->Purge(receive, transmit);
}

void CPageEngineTAP::ClearErrors() {
  if (m_port != nullptr) (void)m_port->ClearErrors(nullptr);
}

int CPageEngineTAP::WaitForStrings(uint32_t timeoutMs, std::initializer_list<std::string_view> expected) {
  // No string was in the text before the latest byte, so a string now in it ends with that byte: the
  // tail as long as the longest string is all that needs keeping.
  size_t longest = 1;
  for (std::string_view e : expected) longest = std::max(longest, e.size());
  const uint32_t start = qvnx::sync::TickCount();
  std::string received;
  for (;;) {
    if (qvnx::sync::SleepUnlessCancelled(kPollMs)) return 0;  // the service stops: as on a time-out
    if (m_port != nullptr) {
      qvnx::serial::QueueStatus queue;
      if (m_port->ClearErrors(&queue) != 0) queue.in_queue = 0;  // a failing port reads as a silent one
      // One byte at a time, so that what follows a found string stays queued for the next wait.
      for (uint32_t left = queue.in_queue; left > 0; --left) {
        char byte = 0;
        uint32_t got = 0;
        if (m_port->Read(&byte, 1, got) != 0 || got == 0) break;
        received += byte;
        if (received.size() > longest) received.erase(0, received.size() - longest);
        int index = 0;
        for (std::string_view e : expected) {
          ++index;
          if (!e.empty() && received.ends_with(e)) return index;
        }
      }
    }
    // The tick difference is right across the counter's wrap.
    if (qvnx::sync::TickCount() - start >= timeoutMs) return 0;
  }
}

bool CPageEngineTAP::Stopping() { return qvnx::sync::CancelRequested(); }

void CPageEngineTAP::HangUp() {
  if (m_directLine) return;
  if (Stopping()) {
    // No time for the escape's guard times: DTR low ends the call (the port closes before long).
    if (m_port != nullptr) (void)m_port->SetDtr(false);
    return;
  }
  PumpMessages(kHangUpPauseMs);
  Purge(true, false);
  Write("+++");
  WaitForStrings(kHangUpWaitMs, {"OK\r\n"});
  Purge(true, false);
  Write("ATH\r");
  WaitForStrings(kHangUpWaitMs, {"OK\r\n"});
  Purge(true, true);
}
