#pragma once
// CModemList: the connector service's modem pool, the serial ports over which TAP and DTMF calls are
// made. Filled at connector logon from the configured port and init-string lists (AddConfiguredModems
// calls AddModem); the dispatcher asks it whether a call's port exists and has it lend a port to each
// TAP or DTMF call; the call's thread opens and initialises that port (moving on to the next free one
// when it fails) and gives it back with ClosePort.
//
// Calls: a call names its port through its number (`ModemCall::Address`): a telephone number (any free
// modem serves it) or a port name beginning "COM" for a direct line (only that port serves it).
//
// Failures are reported as error events 1002-1009 (modem_events.h, port name first) and traced with
// category kTraceModemPool. Waits (the 2 s DTR drop, the 5 s reply waits and pauses) go through the
// platform/sync clock and end at once when the calling thread's cancel event is set.
//
// Locking: the pool has no lock of its own. AddModem runs at logon before the dispatcher starts. The
// choices (PortExists, LendAModemPort, GiveBack, ClosePort) run under the caller's lock, the dispatch
// lock: the dispatcher lends a port in its pass, the call thread gives it back. Opening and initialising
// a lent port (OpenLentPort) may take minutes (3 tries of 4 init attempts) and runs without any lock on
// the thread that holds the port; OpenAModemPort takes the lock it is given only around its choices.
// AnyPortOpen may run without the lock beside any of them.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "QVNXGateway/config/configured_modems.h"
#include "QVNXGateway/modem/modem_entry.h"
#include "platform/sync/critical_section.h"

// What the pool reads of a call (CallRecord.Address, Baud, DataBits, Parity, StopBits; the comm
// settings' defaults). The dispatcher stores the lent entry in CallRecord.Taken.
struct ModemCall {
  std::string Address;   // telephone number, or "COMn" for a direct line
  int32_t Baud = 300;
  int32_t DataBits = 7;
  int32_t Parity = 2;    // 0 none, 1 odd, 2 even, 3 mark
  int32_t StopBits = 0;  // 0 one, 2 two
};

// What a caller that keeps the pool's choices under its own lock needs for CModemList::OpenAModemPort:
// `lock` is held while an entry is lent or given back, never while a port is opened; `relent` runs
// under it whenever a port failed and the search moves on to `next` (nullptr: none is left).
struct PortSearchHooks {
  qvnx::sync::CriticalSection* lock = nullptr;
  std::function<void(ModemEntry* failed, ModemEntry* next)> relent;
};

class CModemList : public ModemPoolSink {
 public:
  CModemList() = default;
  // Frees the entries. Ports are not closed first: the service stops only after AnyPortOpen gave 0
  // (an entry still open is closed as it is freed).
  ~CModemList() override;
  CModemList(const CModemList&) = delete;
  CModemList& operator=(const CModemList&) = delete;

  // Appends an entry: port name + ":", the init string, not lent, not failed, no worker thread.
  void AddModem(const std::string& port_name, const std::string& init_string) override;

  // 1 when the call may be given a port: no call, a telephone number, or a "COM" number whose port
  // (number + ":") is in the pool, open or not; 0 for a call without number or a "COM" port not in
  // the pool.
  int PortExists(const ModemCall* call) const;

  // Lends the call a free entry that serves it, without opening its port: the first in list order
  // whose last opening did not fail, else the first free one whose did; entries in `tried` (those that
  // failed for this call already) are passed over. nullptr when none is free. `all_failed` (may be null)
  // is set to 1 when no port can serve the call now: for a telephone number when every entry is a
  // direct line or in `tried` (an empty pool too), 0 otherwise; for a "COM" number when nothing was
  // lent. It is not written for a call without number or a lent "COM" port.
  ModemEntry* LendAModemPort(const ModemCall* call, int* all_failed,
                            const std::vector<ModemEntry*>& tried = {});

  // Opens the lent entry's port for the call and initialises its modem: 0 with the port open, else the
  // event id of the last try, the port closed (only 1005 and 1006 are tried again, up to 3 tries). Only
  // the entry's holder calls it, without any lock. When the calling thread's cancel event is set
  // (platform/sync/cancel.h) the waits end at once and it fails without an event.
  uint32_t OpenLentPort(ModemEntry& entry, const ModemCall& call);

  // Gives back a lent entry whose port is closed: free again, and marked failed when `failed`.
  void GiveBack(ModemEntry* entry, bool failed);

  // Finds a port for the call: lends a free entry (or starts with `lent`, already lent to the call),
  // opens and initialises its port, and returns it (lent to the call until ClosePort), or nullptr.
  // Entries that fail are given back marked failed and the next free one is tried. `all_failed` as
  // LendAModemPort's; 0 when a stop (the thread's cancel event) cut the search short, which gives the
  // entry back unmarked and tries no other.
  ModemEntry* OpenAModemPort(const ModemCall* call, int* all_failed, ModemEntry* lent = nullptr,
                             const PortSearchHooks& hooks = {});

  // Closes the entry's port if it is open and gives the entry back (an entry whose port opened is no
  // longer failed); nothing for nullptr.
  void ClosePort(ModemEntry* entry);

  // 1 while any entry is lent (its port open, or being opened).
  int AnyPortOpen() const;

  // The entries in list order (owned by the pool; stable addresses).
  const std::vector<std::unique_ptr<ModemEntry>>& Entries() const { return entries_; }

  // The init string as sent after "AT" for a call at `baud`: see init_string.cpp.
  static std::string AdjustInitString(std::string init, int32_t baud);

  // Reads the port a byte at a time until the received text holds one of `expected` (the 1-based index
  // of the last one in the list that occurs) or `timeout_ms` passed on the sync clock (0); 0 at once
  // when the calling thread's cancel event is set.
  static int WaitForReply(qvnx::serial::SerialPort& port, uint32_t timeout_ms,
                          std::initializer_list<std::string_view> expected);

 private:
  ModemEntry* FindFreeModem(const ModemCall& call, const std::vector<ModemEntry*>& tried);
  uint32_t OpenPort(ModemEntry& entry, const ModemCall& call, bool last_try);
  int AllModemsFailed(const std::vector<ModemEntry*>& tried) const;
  static void ReportEvent(uint32_t message_id, const std::string& first, const char* second = nullptr);
  static void Trace(std::string_view text);

  std::vector<std::unique_ptr<ModemEntry>> entries_;
};

// True when `number` names a direct line: a port name beginning "COM" (case-sensitive).
bool IsDirectNumber(std::string_view number);
