// CModemList: the list, the choice of a free port and the lending of ports (modem_list.h). Opening and
// initialising a port: open_port.cpp.
#include "QVNXGateway/modem/modem_list.h"

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/modem/modem_events.h"

namespace {

// The key a call's number is matched with: number + ":". A key of at least 4 characters that begins
// "COM" names a direct line.
std::string PortKey(const std::string& number) { return number + ":"; }

}  // namespace

bool IsDirectNumber(std::string_view number) { return number.starts_with("COM"); }

CModemList::~CModemList() = default;

void CModemList::AddModem(const std::string& port_name, const std::string& init_string) {
  Trace("CModemList: Adding modem " + port_name + " " + init_string);
  auto entry = std::make_unique<ModemEntry>();
  entry->PortName = port_name + ":";
  entry->InitString = init_string;
  entries_.push_back(std::move(entry));
}

int CModemList::PortExists(const ModemCall* call) const {
  if (call == nullptr) return 1;
  if (call->Address.empty()) return 0;
  const std::string key = PortKey(call->Address);
  if (!IsDirectNumber(key)) return 1;
  for (const auto& entry : entries_) {
    if (entry->PortName == key) return 1;
  }
  return 0;
}

ModemEntry* CModemList::OpenAModemPort(const ModemCall* call, int* all_failed) {
  Trace("OpenAModemPort");
  ResetFailedFlags();
  if (call == nullptr || call->Address.empty()) return nullptr;

  ModemEntry* lent = nullptr;
  while (ModemEntry* entry = FindFreeModem(*call)) {
    if (OpenPortWithRetries(*entry, *call) == 0) {
      lent = entry;
      break;
    }
    entry->Failed = 1;
  }

  if (all_failed != nullptr) {
    if (!IsDirectNumber(call->Address)) *all_failed = AllModemsFailed();
    else if (lent == nullptr) *all_failed = 1;
  }
  Trace("OpenAModemPort Ended");
  return lent;
}

ModemEntry* CModemList::FindFreeModem(const ModemCall& call) {
  Trace("CModemList: Finding free modem for " + call.Address);
  const std::string key = PortKey(call.Address);
  const bool direct = IsDirectNumber(key);
  for (const auto& entry : entries_) {
    if (entry->Failed != 0) continue;
    if (direct) {
      if (entry->IsOpen.load()) {
        Trace("Handle not set to invalid");
        continue;
      }
      if (entry->PortName == key) {
        Trace("Selected free port " + entry->PortName);
        return entry.get();
      }
    } else if (!entry->IsDirect() && !entry->IsOpen.load()) {
      Trace("Selected free modem on " + entry->PortName);
      return entry.get();
    }
  }
  return nullptr;
}

void CModemList::ClosePort(ModemEntry* entry) {
  if (entry == nullptr || !entry->Port) return;
  entry->IsOpen.store(false);
  entry->Port.reset();
}

int CModemList::AnyPortOpen() const {
  for (const auto& entry : entries_) {
    if (entry->IsOpen.load()) return 1;
  }
  return 0;
}

void CModemList::ResetFailedFlags() {
  for (const auto& entry : entries_) entry->Failed = 0;
}

int CModemList::AllModemsFailed() const {
  for (const auto& entry : entries_) {
    if (entry->Failed == 0 && !entry->IsDirect()) return 0;
  }
  return 1;
}

void CModemList::ReportEvent(uint32_t message_id, const std::string& first, const char* second) {
  ReportErrorEvent(message_id, first.c_str(), second);
}

void CModemList::Trace(std::string_view text) { TraceEvent(kTraceModemPool, text); }
