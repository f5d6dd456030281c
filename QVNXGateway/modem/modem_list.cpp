// CModemList: the list, the choice of a free port and the lending of ports (modem_list.h). Opening and
// initialising a port: open_port.cpp.
#include "QVNXGateway/modem/modem_list.h"

#include <algorithm>

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/modem/modem_events.h"
#include "platform/sync/cancel.h"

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

ModemEntry* CModemList::LendAModemPort(const ModemCall* call, int* all_failed,
                                       const std::vector<ModemEntry*>& tried) {
  if (call == nullptr || call->Address.empty()) return nullptr;
  ModemEntry* lent = FindFreeModem(*call, tried);
  if (lent != nullptr) lent->Lent.store(true);
  if (all_failed != nullptr) {
    if (!IsDirectNumber(call->Address)) *all_failed = lent != nullptr ? 0 : AllModemsFailed(tried);
    else if (lent == nullptr) *all_failed = 1;
  }
  return lent;
}

void CModemList::GiveBack(ModemEntry* entry, bool failed) {
  if (entry == nullptr) return;
  if (failed) entry->Failed = 1;
  entry->Lent.store(false);
}

ModemEntry* CModemList::OpenAModemPort(const ModemCall* call, int* all_failed, ModemEntry* lent,
                                       const PortSearchHooks& hooks) {
  Trace("OpenAModemPort");
  // The choices run under the caller's lock, the opening without it.
  auto locked = [&hooks](const std::function<void()>& step) {
    if (hooks.lock == nullptr) return step();
    qvnx::sync::CriticalSectionLock lock(*hooks.lock);
    step();
  };
  std::vector<ModemEntry*> tried;
  if (lent == nullptr) locked([&] { lent = LendAModemPort(call, all_failed, tried); });
  while (lent != nullptr && OpenLentPort(*lent, *call) != 0) {
    // A stop is no fault of the port, and no other port is tried once the service stops.
    const bool stopping = qvnx::sync::CancelRequested();
    locked([&] {
      ModemEntry* failed = lent;
      GiveBack(failed, !stopping);
      tried.push_back(failed);
      lent = stopping ? nullptr : LendAModemPort(call, all_failed, tried);
      if (stopping && all_failed != nullptr) *all_failed = 0;
      if (hooks.relent) hooks.relent(failed, lent);
    });
  }
  Trace("OpenAModemPort Ended");
  return lent;
}

ModemEntry* CModemList::FindFreeModem(const ModemCall& call, const std::vector<ModemEntry*>& tried) {
  Trace("CModemList: Finding free modem for " + call.Address);
  const std::string key = PortKey(call.Address);
  const bool direct = IsDirectNumber(key);
  ModemEntry* chosen = nullptr;
  for (const auto& owned : entries_) {
    ModemEntry* entry = owned.get();
    if (std::find(tried.begin(), tried.end(), entry) != tried.end()) continue;
    if (entry->Lent.load()) {
      if (direct) Trace("Handle not set to invalid");
      continue;
    }
    if (direct ? entry->PortName != key : entry->IsDirect()) continue;
    // One whose last opening failed is kept in case no other serves the call.
    if (entry->Failed == 0 || chosen == nullptr) chosen = entry;
    if (entry->Failed == 0) break;
  }
  if (chosen != nullptr) Trace((direct ? "Selected free port " : "Selected free modem on ") + chosen->PortName);
  return chosen;
}

void CModemList::ClosePort(ModemEntry* entry) {
  if (entry == nullptr) return;
  if (entry->Port) {
    entry->Port.reset();
    entry->Failed = 0;
  }
  entry->Lent.store(false);
}

int CModemList::AnyPortOpen() const {
  for (const auto& entry : entries_) {
    if (entry->Lent.load()) return 1;
  }
  return 0;
}

int CModemList::AllModemsFailed(const std::vector<ModemEntry*>& tried) const {
  for (const auto& entry : entries_) {
    if (!entry->IsDirect() && std::find(tried.begin(), tried.end(), entry.get()) == tried.end()) return 0;
  }
  return 1;
}

void CModemList::ReportEvent(uint32_t message_id, const std::string& first, const char* second) {
  ReportErrorEvent(message_id, first.c_str(), second);
}

void CModemList::Trace(std::string_view text) { TraceEvent(kTraceModemPool, text); }
