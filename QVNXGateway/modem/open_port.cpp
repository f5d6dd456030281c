// Opening a pool port for a call: line settings, the DTR pulse and the modem's init string
// (modem_list.h). Every wait ends at once when the calling thread's cancel event is set (a stop): the
// opening then fails without an event.
#include <string>

#include "QVNXGateway/modem/modem_events.h"
#include "QVNXGateway/modem/modem_list.h"
#include "platform/base/strings.h"
#include "platform/base/win32_error.h"
#include "platform/sync/cancel.h"
#include "platform/sync/clock.h"

using qvnx::serial::LineSettings;
using qvnx::serial::SerialPort;

namespace {

constexpr int kTries = 3;
constexpr uint32_t kRetryPauseMs = 5000;
constexpr int kInitAttempts = 4;
constexpr uint32_t kDtrDropMs = 2000;
constexpr uint32_t kReplyWaitMs = 5000;
constexpr uint32_t kWriteTimeoutMs = 5000;

// The speeds the port runs at; any other call speed runs the port at 300 baud.
uint32_t PortSpeed(int32_t baud) {
  switch (baud) {
    case 1200: case 2400: case 9600: case 14400: case 19200: case 28800:
      return static_cast<uint32_t>(baud);
    default:
      return 300;
  }
}

// Drops DTR for two seconds (a modem set to hang up on DTR drops any call and listens for commands).
// Line controls are best effort here, as on Windows: a port that refuses one shows at the next read or
// write, which the caller checks.
void PulseDtr(SerialPort& port) {
  (void)port.SetDtr(false);
  (void)qvnx::sync::SleepUnlessCancelled(kDtrDropMs);
  (void)port.SetDtr(true);
  (void)port.ClearErrors(nullptr);
}

uint32_t OpenFailureEvent(uint32_t error) {
  switch (error) {
    case qvnx::serial::kErrorPortInUse: return kEventModemPortInUse;
    case qvnx::serial::kErrorDeviceNotExist: return kEventModemNoPort;
    default: return kEventModemOpenFailed;
  }
}

}  // namespace

uint32_t CModemList::OpenLentPort(ModemEntry& entry, const ModemCall& call) {
  uint32_t rc = 0;
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    if (attempt > 1 && qvnx::sync::SleepUnlessCancelled(kRetryPauseMs)) break;
    rc = OpenPort(entry, call, attempt == kTries);
    if (rc != ModemEventId(kEventModemNoResponse) && rc != ModemEventId(kEventModemInitError)) break;
  }
  return rc;
}

uint32_t CModemList::OpenPort(ModemEntry& entry, const ModemCall& call, bool last_try) {
  const std::string init = AdjustInitString(entry.InitString, call.Baud);
  Trace(qvnx::base::Format("Tying to open port with parameters %i,%i,%i,%i", call.Baud, call.DataBits,
                           call.Parity, call.StopBits));
  const bool direct = IsDirectNumber(call.Address);
  const std::string port_name = direct ? call.Address : entry.PortName;
  std::string device = port_name;
  if (device.ends_with(':')) device.pop_back();

  std::unique_ptr<SerialPort> port;
  if (uint32_t error = SerialPort::Open(device, port); error != ERROR_SUCCESS) {
    const uint32_t event = OpenFailureEvent(error);
    const std::string code = qvnx::base::Format("%lu", static_cast<unsigned long>(error));
    ReportEvent(event, port_name, event == kEventModemOpenFailed ? code.c_str() : nullptr);
    return ModemEventId(event);
  }

  LineSettings settings;
  if (port->GetState(settings) != ERROR_SUCCESS) {
    ReportEvent(kEventModemGetState, port_name);
    return ModemEventId(kEventModemGetState);
  }
  settings.baud = PortSpeed(call.Baud);
  settings.data_bits = call.DataBits;
  settings.parity = static_cast<qvnx::serial::Parity>(call.Parity);
  settings.stop_bits = static_cast<qvnx::serial::StopBits>(call.StopBits);
  (void)port->ClearBreak();  // best effort (see PulseDtr)
  (void)port->Purge(true, true);
  if (port->SetState(settings) != ERROR_SUCCESS) {
    ReportEvent(kEventModemSetState, port_name);
    return ModemEventId(kEventModemSetState);
  }
  // Reads never wait (they return what is buffered); a write gives up after 5 s.
  port->SetWriteTimeout(kWriteTimeoutMs);
  PulseDtr(*port);

  int reply = 0;
  if (!direct && !entry.IsDirect()) {
    for (int attempt = 1; attempt <= kInitAttempts && reply != 1 && !qvnx::sync::CancelRequested(); ++attempt) {
      if (attempt > 1) {
        (void)port->ClearBreak();  // best effort (see PulseDtr)
        (void)port->Purge(true, true);
        PulseDtr(*port);
      }
      Trace(qvnx::base::Format("Sending init string \"AT%s\" to modem on %s", init.c_str(), port_name.c_str()));
      // Best effort (see PulseDtr); a command that did not go out gets no reply.
      (void)port->ClearErrors(nullptr);
      (void)port->Purge(true, false);
      uint32_t written = 0;
      (void)port->Write("AT" + init + "\r", written);
      (void)port->ClearErrors(nullptr);
      reply = WaitForReply(*port, kReplyWaitMs, {"OK\r\n", "ERROR\r\n"});
    }
    if (reply != 1) {
      const uint32_t event = reply == 2 ? kEventModemInitError : kEventModemNoResponse;
      if (last_try && !qvnx::sync::CancelRequested()) ReportEvent(event, port_name);
      return ModemEventId(event);
    }
  }
  entry.Port = std::move(port);
  return 0;
}

int CModemList::WaitForReply(SerialPort& port, uint32_t timeout_ms, std::initializer_list<std::string_view> expected) {
  const uint32_t start = qvnx::sync::TickCount();
  std::string received;
  for (;;) {
    // A port that fails here reads as a silent one: nothing queued, nothing read, and the wait runs out.
    qvnx::serial::QueueStatus queue;
    if (port.ClearErrors(&queue) != ERROR_SUCCESS) queue.in_queue = 0;
    char byte = 0;
    uint32_t got = 0;
    if (queue.in_queue > 0 && port.Read(&byte, 1, got) != ERROR_SUCCESS) got = 0;
    if (got == 1) {
      received += byte;
      int index = 0;
      int i = 0;
      for (std::string_view e : expected) {
        ++i;
        if (received.find(e) != std::string::npos) index = i;
      }
      if (index != 0) return index;
    }
    // The tick difference is right across the counter's wrap.
    if (qvnx::sync::TickCount() - start >= timeout_ms) return 0;
    // Nothing yet: give the line a moment.
    if (got == 0 && qvnx::sync::SleepUnlessCancelled(10)) return 0;
  }
}
