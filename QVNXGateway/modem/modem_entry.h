#pragma once
// One port of the modem pool: a port with a modem (described by its init string) or a direct line to
// a paging terminal (init string "DIRECT"). Owned by CModemList (modem_list.h), which alone opens and
// closes its port.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/serial/serial_port.h"

namespace qvnx::sync {
class Thread;
}

// The handle value traced for a closed port (INVALID_HANDLE_VALUE as a 32-bit number).
inline constexpr uint32_t kInvalidPortHandle = 0xFFFFFFFFu;

struct ModemEntry {
  std::string PortName;    // configured port name with ":" appended ("COM1:")
  std::string InitString;  // as configured; exactly "DIRECT" marks a direct line
  // The open port, null while the port is closed; a port is free exactly when it is closed. Used by
  // the one call thread the entry is lent to, between CModemList::OpenAModemPort and ClosePort.
  std::unique_ptr<qvnx::serial::SerialPort> Port;
  // Mirrors Port != null for CModemList::AnyPortOpen, which may run beside a ClosePort.
  std::atomic<bool> IsOpen{false};
  // The call thread that holds the port: set by the dispatcher when it starts that thread, cleared by
  // the thread when the call ends. Not owned.
  qvnx::sync::Thread* WorkerThread = nullptr;
  // 1 when an open attempt on this entry failed during the current OpenAModemPort.
  int Failed = 0;

  bool IsDirect() const { return InitString == "DIRECT"; }
  // The open port's handle for traces, or kInvalidPortHandle.
  uint32_t Handle() const { return Port ? Port->Handle() : kInvalidPortHandle; }
};
