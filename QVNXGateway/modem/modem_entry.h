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
  // The open port, null while the port is closed. Used by the one call the entry is lent to, between
  // CModemList::LendAModemPort and ClosePort (or GiveBack).
  std::unique_ptr<qvnx::serial::SerialPort> Port;
  // Set while the entry is lent to a call: from LendAModemPort, through the opening and initialising of
  // its port and the call, until ClosePort or GiveBack. A port is free exactly when it is not lent. Atomic
  // for CModemList::AnyPortOpen, which may run beside them.
  std::atomic<bool> Lent{false};
  // The call thread that holds the port: set by the dispatcher when it starts that thread, handed on
  // when the thread moves to another port, cleared by the thread when the call ends. Not owned.
  qvnx::sync::Thread* WorkerThread = nullptr;
  // 1 when the last opening of this entry's port failed (cleared when its port is next closed after it
  // opened): such an entry is lent only when no other free one serves the call, so a modem that does
  // not answer is not the first one tried again at every call.
  int Failed = 0;

  bool IsDirect() const { return InitString == "DIRECT"; }
  // The open port's handle for traces, or kInvalidPortHandle.
  uint32_t Handle() const { return Port ? Port->Handle() : kInvalidPortHandle; }
};
