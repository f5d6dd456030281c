// The call workers: each delivers one call through the engine of its current access entry, then decides
// under the dispatch lock whether the call goes on with its next entry or is completed and deleted.

#include <string>
#include <vector>

#include "QVNXGateway/dispatch/call_thread.h"
#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/modem/modem_list.h"
#include "QVNXGateway/process/service_process.h"
#include "common/device/access_entry.h"
#include "common/device/pin_list.h"
#include "platform/sync/cancel.h"

namespace {

void TraceWorker(const std::string& text) { TraceEvent(kTraceDispatcher, text); }

struct ProtocolInfo {
  const char* name;
  int pinField;
};

ProtocolInfo InfoOf(EngineProtocol protocol) {
  switch (protocol) {
    case EngineProtocol::kSnpp: return {"SNPP", device::kPinSnpp};
    case EngineProtocol::kWctp: return {"WCTP", device::kPinWctp};
    case EngineProtocol::kSmpp: return {"SMPP", device::kPinSmpp};
    case EngineProtocol::kSmtp: return {"SMTP", device::kPinSmtp};
  }
  return {"", device::kPinTapDtmf};
}

bool FallbackLeft(const CallRecord& call) {
  return call.ChainIndex >= 0 && static_cast<size_t>(call.ChainIndex) + 1 < call.Chain.size();
}

bool HasStatus(const PageRecord& page, int32_t status) {
  return page.Recipient != nullptr && page.Status != nullptr && page.Status->load() == status;
}

// A page that another entry may still deliver: linked to its recipient, neither sent nor finished in an
// earlier pass of its message (a held message's reported recipients are at -4 and stay there).
bool IsUnfinished(const PageRecord& page) {
  if (page.Recipient == nullptr || page.Status == nullptr) return false;
  const int32_t status = page.Status->load();
  return status != kPageSent && status != kPageAlreadyReported;
}

// The call's pending pages with their PINs, and the distinct messages they belong to.
struct PendingPages {
  std::vector<QueuedPage> pages;
  std::vector<MessageRecord*> messages;
};

PendingPages CollectPending(CallRecord& call, int pinField, const std::string& accessField) {
  PendingPages out;
  for (auto& owned : call.Pages) {
    PageRecord& page = *owned;
    if (!HasStatus(page, kPagePending)) continue;
    page.Recipient->AccessEntry = accessField;
    if (page.Message != nullptr &&
        std::find(out.messages.begin(), out.messages.end(), page.Message) == out.messages.end()) {
      out.messages.push_back(page.Message);
    }
    QueuedPage queued(page);
    queued.Pin = CallThread::PickPin(page.PinList, pinField);
    queued.Features = page.Features;
    queued.TwoWay = page.TwoWay;
    queued.ReplyChoices = page.Message != nullptr ? &page.Message->ReplyChoices : nullptr;
    out.pages.push_back(std::move(queued));
  }
  return out;
}

void AddWorker(const std::vector<MessageRecord*>& messages, int delta) {
  for (MessageRecord* m : messages) m->WorkerCount.fetch_add(delta);
}

// The pages queued for an entry whose engine does not exist: nothing can send them there.
void FailWithoutEngine(const PendingPages& pending, const std::string& entry) {
  ReportErrorEvent(kEventText, ("No delivery engine for " + device::MaskAccessEntry(entry) + ".").c_str());
  for (const QueuedPage& page : pending.pages) page.Status->store(kPageFailed);
}

}  // namespace

bool CallThread::RequeueUnfinishedPages(CallRecord& call, bool trace) {
  bool requeued = false;
  for (auto& page : call.Pages) {
    if (!IsUnfinished(*page)) continue;
    if (trace) TraceWorker("found an incomplete page");
    page->Status->store(kPagePending);
    requeued = true;
  }
  return requeued;
}

void CallThread::QueueForNextEntry(CallRecord& call) {
  call.ChainIndex += 1;
  MoveToBack(&call);
}

void CallThread::MoveToNextEntry(CallRecord& call) {
  RequeueUnfinishedPages(call, false);
  QueueForNextEntry(call);
}

void CallThread::FailPendingPages(CallRecord& call) {
  for (auto& page : call.Pages) {
    if (HasStatus(*page, kPagePending)) page->Status->store(kPageFailed);
  }
}

void CallThread::RequeueOrComplete(CallRecord* call, bool requeued, MessageList::Finished* later) {
  if (requeued) {
    MoveToBack(call);
    call->Taken.store(0);
  } else {
    CompleteAndDeleteCall(call, later);
  }
}

void CallThread::CompleteAndDeleteCall(CallRecord* call, MessageList::Finished* later) {
  if (MessageList* messages = m_messages.load()) {
    std::vector<MessageRecord*> complete;
    for (auto& page : call->Pages) {
      MessageRecord* m = page->Message;
      if (page->Recipient == nullptr || m == nullptr) continue;
      if (std::find(complete.begin(), complete.end(), m) != complete.end()) continue;
      if (messages->CheckMessageCompletion(m)) complete.push_back(m);
    }
    messages->DeleteMessages(complete, later);
  }
  call->Taken.store(0);
  DeleteCall(call);
}

PageEngine* CallThread::SmppEngineFor(SmppEngineSlot& slot, const std::string& entry) {
  {
    qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
    if (slot.Engine) return slot.Engine.get();
  }
  // Built outside the lock (the engine waits for its first connection); stored under it.
  std::unique_ptr<PageEngine> built = MakePageEngine(EngineProtocol::kSmpp, entry, m_retryCount.load(), m_log.load());
  qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
  slot.Engine = std::move(built);
  return slot.Engine.get();
}

void CallThread::SocketCallThread(CallRecord* call, EngineProtocol protocol, SmppEngineSlot* slot) {
  const ProtocolInfo info = InfoOf(protocol);
  const std::string entry = call->CurrentEntry();
  const std::string shown = device::MaskAccessEntry(entry);
  TraceWorker(std::string("Processing ") + info.name + " call to " + shown + ".");

  std::unique_ptr<PageEngine> owned;
  PageEngine* engine = nullptr;
  if (slot != nullptr) {
    engine = SmppEngineFor(*slot, entry);
  } else {
    owned = MakePageEngine(protocol, entry, m_retryCount.load(), m_log.load());
    engine = owned.get();
  }
  if (engine != nullptr) {
    engine->SetClaimCheckList(m_claims.load());
    // Through SubmitMail, so the mail link set later (or changed) is the one used; the dispatcher
    // outlives every engine it keeps.
    engine->SetMailSubmitter([this](const std::string& fromName, const std::string& fromAddress,
                                    const std::string& toAddress, const std::string& subject,
                                    const std::string& body) { SubmitMail(fromName, fromAddress, toAddress, subject, body); });
  }

  PendingPages pending = CollectPending(*call, info.pinField, entry);
  AddWorker(pending.messages, 1);
  if (engine == nullptr) {
    FailWithoutEngine(pending, entry);
  } else {
    const PageLimits limits{call->MaxPageLength, m_maxPages.load()};
    for (QueuedPage& page : pending.pages) {
      if (call->Alphanumeric) {
        engine->QueueAlphaWithBreaks(std::move(page), limits);
      } else {
        engine->QueueNumeric(std::move(page));
      }
    }
  }

  const bool fallbackLeft = FallbackLeft(*call);
  const int ok = engine != nullptr ? engine->SendAlpha(fallbackLeft ? 1 : 0) : 1;
  owned.reset();

  // The reports of the messages this call completes are written after the completion step: the intake
  // and the next pass need not wait for them.
  MessageList::Finished finished;
  {
    qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
    AddWorker(pending.messages, -1);
    if (fallbackLeft && ok == 0) {
      // The provider could not be reached: the pages wait, untouched, for the next entry.
      QueueForNextEntry(*call);
      call->Taken.store(0);
    } else {
      bool requeued = false;
      if (fallbackLeft) {
        TraceWorker("have a fallback");
        requeued = RequeueUnfinishedPages(*call, true);
        call->ChainIndex += 1;
      } else {
        FailPendingPages(*call);  // an engine that left a page unsent on the last entry
      }
      TraceWorker("Done with call to " + shown + ".");
      RequeueOrComplete(call, requeued, &finished);
    }
  }
  if (slot != nullptr) slot->Busy.store(0);
  if (MessageList* messages = m_messages.load(); messages != nullptr && !finished.empty()) {
    messages->WriteReports(std::move(finished));
  }
}

ModemEntry* CallThread::OpenPortForCall(CallRecord& call, int& allFailed) {
  CModemList* modems = m_modems.load();
  if (modems == nullptr) return nullptr;
  PortSearchHooks hooks;
  hooks.lock = &m_dispatchLock;
  hooks.relent = [&call](ModemEntry* failed, ModemEntry* next) {
    if (next != nullptr) {
      next->WorkerThread = failed->WorkerThread;
      call.LendModem(next);
    } else {
      call.Taken.store(1);  // still this worker's, now without a port
    }
    failed->WorkerThread = nullptr;
  };
  // The waits of the opening end at once when the service stops.
  const qvnx::sync::CancelScope onStop(GetStopEvent());
  const ModemCall wanted = ModemCallOf(call);
  return modems->OpenAModemPort(&wanted, &allFailed, call.LentModem(), hooks);
}

void CallThread::LeaveModemCall(CallRecord& call, ModemEntry* openPort, bool allFailed) {
  qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
  if (openPort != nullptr) {
    if (CModemList* modems = m_modems.load()) modems->ClosePort(openPort);
    openPort->WorkerThread = nullptr;
  }
  if (allFailed && FallbackLeft(call)) {
    MoveToNextEntry(call);
  } else {
    MoveToBack(&call);  // behind the calls queued since, so a port that keeps failing holds up no other
  }
  call.Taken.store(0);
}

void CallThread::TAPCallThread(CallRecord* call) {
  int allFailed = 0;
  ModemEntry* port = OpenPortForCall(*call, allFailed);
  if (port == nullptr || ServiceStopping()) {
    LeaveModemCall(*call, port, allFailed != 0);
    return;
  }
  const std::string entry = call->CurrentEntry();
  TraceWorker("Processing call to " + device::MaskAccessEntry(entry) + ".");
  std::string number = entry;
  bool dtmf = false;
  bool tap = false;
  if (number.rfind("TAP:", 0) == 0) {
    number.erase(0, 4);
    tap = true;
  }
  if (number.rfind("DTMF:", 0) == 0) {
    number.erase(0, 5);
    dtmf = true;
    tap = false;
  }
  if (size_t colon = number.find(':'); colon != std::string::npos) number.resize(colon);

  ModemEngineArgs args;
  args.PortName = port->PortName;
  args.DirectLine = ((number.size() > 3 && number.rfind("COM", 0) == 0) || port->IsDirect()) ? 1 : 0;
  args.Port = port->Port.get();
  args.Number = number;
  args.Password = call->Password;
  args.DtmfPauseAfterDial = call->DtmfPauseAfterDial;
  args.DtmfPauseAfterPin = call->DtmfPauseAfterPin;
  args.DtmfSeparator = call->DtmfSeparator;
  args.Retries = m_retryCount.load();
  args.Log = m_log.load();
  std::unique_ptr<ModemPageEngine> engine = MakeModemEngine(args);

  PendingPages pending = CollectPending(*call, device::kPinTapDtmf, port->PortName);
  // Raised before the first page goes out: a DTMF page is sent at once, and a message whose pages are
  // all done could otherwise be completed and freed by another worker while this call is on the line.
  AddWorker(pending.messages, 1);
  size_t queued = 0;
  if (engine == nullptr) {
    FailWithoutEngine(pending, entry);
  } else {
    const PageLimits limits{call->PageLength, m_maxPages.load()};
    for (QueuedPage& page : pending.pages) {
      if (dtmf) {
        engine->SendNumeric(std::move(page));
      } else if (tap) {
        engine->QueueAlphaWithBreaks(std::move(page), limits);
        ++queued;
      }
    }
  }
  char handle[48];
  std::snprintf(handle, sizeof(handle), "Initiating call on %lu", static_cast<unsigned long>(port->Handle()));
  TraceWorker(handle);
  if (tap && queued > 0) engine->SendAlpha();
  engine.reset();
  std::snprintf(handle, sizeof(handle), "Ending call on %lu", static_cast<unsigned long>(port->Handle()));
  TraceWorker(handle);

  qvnx::sync::CriticalSectionLock lock(m_dispatchLock);
  AddWorker(pending.messages, -1);
  bool requeued = false;
  if (FallbackLeft(*call)) {
    requeued = RequeueUnfinishedPages(*call, false);
    call->ChainIndex += 1;
  } else {
    // On the last entry a delayed page is held with its message (and counted against the hold limit)
    // instead of being redialled at once; anything the engine left unsent has failed.
    FailPendingPages(*call);
  }
  if (CModemList* modems = m_modems.load()) modems->ClosePort(port);
  port->WorkerThread = nullptr;
  TraceWorker("Done with call to " + number + ".");
  RequeueOrComplete(call, requeued);
}
