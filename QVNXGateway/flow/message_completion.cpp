// MessageList: completion, holds and shutdown of messages.

#include "QVNXGateway/events/event_writers.h"
#include "QVNXGateway/flow/call_list.h"
#include "QVNXGateway/flow/local_hours.h"
#include "QVNXGateway/flow/message_list.h"
#include "QVNXGateway/flow/side_by_side.h"
#include "common/statistics/message_statistics.h"
#include "platform/sync/clock.h"

namespace {

void Trace(const std::string& text) { TraceEvent(kTraceMessageList, text); }

constexpr int64_t kHoldSeconds = 60;
constexpr int32_t kMaxHolds = 10;  // the tenth completion no longer holds
// The reports of messages finished together are written on up to this many threads at once: each
// report is a few durable file writes, and writes that wait side by side share the file system's
// commits, where one after the other each waits for its own.
constexpr size_t kReportWriters = 8;

void WriteReportsSideBySide(const std::vector<const MessageRecord*>& messages,
                            const std::function<void(const MessageRecord&)>& sendDeliveryReports) {
  RunSideBySide(messages.size(), kReportWriters, [&](size_t i) { sendDeliveryReports(*messages[i]); });
}

}  // namespace

int MessageList::CheckMessageCompletion(MessageRecord* message) {
  if (message == nullptr) {
    Trace("Message NULL");
    return 0;
  }
  Trace("MessageList: CheckMessageCompletion for " + message->Text + ".");
  if (message->WorkerCount.load() > 0) return 0;
  if (!Lock()) return 0;
  // A held message is not completed by the calls that still hold its finished pages: it waits for its
  // resubmission, which puts it back into the list.
  const bool held = m_positions.find(message) == m_positions.end();
  bool pending = false;
  for (const auto& r : message->Recipients) {
    if (r->Status.load() == kPagePending) {
      pending = true;
      break;
    }
  }
  Unlock();
  if (held) {
    Trace("Message Held");
    return 0;
  }
  Trace(pending ? "Message Not Completed" : "Message Completed");
  return pending ? 0 : 1;
}

bool MessageList::ScanForHold(MessageRecord& message, int64_t& earliest) const {
  bool held = false;
  earliest = 0;
  const int64_t now = qvnx::sync::Now();
  for (auto& r : message.Recipients) {
    bool candidate = false;
    int64_t time = 0;
    if (r->Status.load() == kPageDelayed) {
      held = candidate = true;
      time = now + kHoldSeconds;
    }
    if (m_badTimeAutoResubmit != 0 && r->Status.load() == kPageOutsideHours) {
      held = candidate = true;
      r->Status = kPageDelayed;
      time = GetNextAllowedTime(r.get());
    }
    // A candidate of 0 (no allowed hour found) replaces the running time too; a later one replaces a 0.
    if (candidate && (earliest == 0 || time < earliest)) earliest = time;
  }
  return held;
}

void MessageList::CountRecipients(const MessageRecord& message) {
  if (m_statistics == nullptr) return;
  for (const auto& r : message.Recipients) {
    int32_t status = r->Status.load();
    if (status == kPageDelayed || status == kPageAlreadyReported) continue;
    m_statistics->AddRecipient(status == kPageSent);
  }
}

MessageList::Owned MessageList::TakeLocked(MessageRecord* message) {
  auto at = m_positions.find(message);
  if (at != m_positions.end()) {
    Owned owned = std::move(*at->second);
    m_messages.erase(at->second);
    m_positions.erase(at);
    return owned;
  }
  for (auto it = m_heldList.begin(); it != m_heldList.end(); ++it) {
    if (it->get() == message) {
      Owned owned = std::move(*it);
      m_heldList.erase(it);
      return owned;
    }
  }
  return nullptr;
}

void MessageList::DeleteMessage(MessageRecord* message) {
  if (message == nullptr) return;
  Finish(message, nullptr);
}

void MessageList::DeleteMessages(const std::vector<MessageRecord*>& messages, Finished* later) {
  std::vector<Finishing> batch;
  for (MessageRecord* message : messages) {
    if (message != nullptr) batch.push_back(Finishing{message, nullptr});
  }
  FinishAll(batch, later);
}

void MessageList::WriteReports(Finished finished) {
  std::vector<const MessageRecord*> messages;
  for (const Owned& record : finished.m_records) messages.push_back(record.get());
  if (m_hooks.SendDeliveryReports) WriteReportsSideBySide(messages, m_hooks.SendDeliveryReports);
}

void MessageList::Finish(MessageRecord* message, Owned owned) {
  std::vector<Finishing> batch;
  batch.push_back(Finishing{message, std::move(owned)});
  FinishAll(batch, nullptr);
}

void MessageList::FinishAll(std::vector<Finishing>& batch, Finished* later) {
  if (batch.empty()) return;
  for (Finishing& f : batch) {
    Trace("MessageList: DeleteMessage " + f.Message->Text + ".");
    f.Held = ScanForHold(*f.Message, f.Earliest);
    if (f.Held) Trace("Message contained delayed recipient");
  }
  if (!Lock()) {
    // The messages stay in their list (DeleteAllMessages finishes them at shutdown); one that was already
    // taken out is freed unreported rather than leaked.
    for (const Finishing& f : batch) {
      TraceEvent(kTraceAlways, "MessageList: DeleteMessage could not lock the list for " + f.Message->Text + ".");
    }
    return;
  }
  std::vector<const MessageRecord*> reported;
  for (Finishing& f : batch) {
    if (f.Record == nullptr) f.Record = TakeLocked(f.Message);
    if (f.Record == nullptr) {
      TraceEvent(kTraceAlways, "MessageList: DeleteMessage of a message that is not in the list.");
      continue;
    }
    SettleHold(f);
    CountRecipients(*f.Message);
    if (m_hooks.LogMessage) m_hooks.LogMessage(*f.Message);
    if (f.Message->SourceMessage == nullptr || m_sendNdrs == 0 || !m_hooks.SendDeliveryReports) continue;
    if (later != nullptr && !f.Held) {
      later->m_records.push_back(std::move(f.Record));
    } else {
      reported.push_back(f.Message);
    }
  }
  if (!reported.empty()) WriteReportsSideBySide(reported, m_hooks.SendDeliveryReports);
  for (Finishing& f : batch) {
    if (f.Record == nullptr || !f.Held) continue;
    // Finished recipients are neither counted, logged nor reported again.
    for (auto& r : f.Message->Recipients) {
      if (r->Status.load() != kPageDelayed) r->Status = kPageAlreadyReported;
    }
    m_heldList.push_back(std::move(f.Record));
  }
  Unlock();
  Trace("deleting the message");
  batch.clear();
  Trace("done deleting the message");
  if (m_statistics != nullptr) m_statistics->Save();
  Trace("stats saved");
  if (m_hooks.CleanupLogFiles) m_hooks.CleanupLogFiles();
  Trace("MessageList: DeleteMessage Completed");
}

void MessageList::SettleHold(Finishing& f) {
  if (!f.Held) return;
  MessageRecord* message = f.Message;
  ++message->HoldCount;
  message->HoldUntil = f.Earliest != 0 ? f.Earliest : qvnx::sync::Now() + kHoldSeconds;
  if (message->HoldCount < kMaxHolds) {
    Trace("MessageList: DeleteMessage holding message " + message->Text + ".");
    return;
  }
  for (auto& r : message->Recipients) {
    if (r->Status.load() == kPageDelayed) r->Status = kPageFailed;
  }
  f.Held = false;
}

void MessageList::ResubmitHeldMessages() {
  if (m_callList == nullptr) return;
  const int64_t now = qvnx::sync::Now();
  // Each due message is visited once per pass: one that is held again meanwhile waits for the next.
  std::vector<MessageRecord*> due;
  if (!Lock()) return;
  for (auto it = m_heldList.begin(); it != m_heldList.end();) {
    if ((*it)->HoldUntil > now) {
      ++it;
      continue;
    }
    MessageRecord* message = it->get();
    for (auto& r : message->Recipients) {
      if (r->Status.load() == kPageDelayed) r->Status = kPagePending;
    }
    AppendLocked(std::move(*it));
    it = m_heldList.erase(it);
    due.push_back(message);
  }
  Unlock();
  // The calls are added without the list's lock: the call list's flag comes first in the lock order.
  for (MessageRecord* message : due) {
    std::string ids;
    m_callList->AddCalls(m_dialingPrefix, m_areaCode, message, ids);
    // Recipients that got no call (outside their hours again) must not keep the message waiting.
    if (CheckMessageCompletion(message) == 1) DeleteMessage(message);
  }
}

int64_t MessageList::GetNextAllowedTime(const RecipientRecord* recipient) const {
  if (recipient == nullptr) return 0;
  uint32_t weekday = 0;
  uint32_t weekend = 0;
  GetRecipientHours(recipient->DeviceAddress, weekday, weekend);
  if (weekday == 0 && weekend == 0) return 0;
  return local_hours::FindAllowedHour(qvnx::sync::Now(), weekday, weekend, true);
}

void MessageList::GetRecipientNDRMessage(const MessageRecord* message, int32_t index, std::string& text) const {
  Trace("MessageList: GetRecipientNDRMessage.");
  if (message == nullptr) return;
  text = "This recipient has requested not to be messaged at this time.";
  for (const auto& r : message->Recipients) {
    if (r->Index != index) continue;
    uint32_t weekday = 0;
    uint32_t weekend = 0;
    GetRecipientHours(r->DeviceAddress, weekday, weekend);
    if (weekday == 0 && weekend == 0) continue;
    time_t t = static_cast<time_t>(local_hours::FindAllowedHour(qvnx::sync::Now(), weekday, weekend, false));
    if (t == 0) continue;
    std::tm tm{};
    char buffer[128];
    if (localtime_r(&t, &tm) == nullptr) continue;
    size_t n = std::strftime(buffer, sizeof buffer, "%A, %B %d at %I%p %z", &tm);
    text = "This recipient is not accepting messages until " + std::string(buffer, n);
    return;
  }
}

void MessageList::DeleteAllMessages() {
  Trace("MessageList: DeleteAllMessages");
  for (;;) {
    Owned message;
    if (!Lock()) {
      // Only at shutdown, when no other thread may use the list: free what is left unreported.
      TraceEvent(kTraceAlways, "MessageList: DeleteAllMessages could not lock the list.");
      m_positions.clear();
      m_messages.clear();
      m_heldList.clear();
      break;
    }
    if (!m_messages.empty()) {
      message = std::move(m_messages.front());
      m_positions.erase(message.get());
      m_messages.pop_front();
    } else if (!m_heldList.empty()) {
      message = std::move(m_heldList.front());
      m_heldList.pop_front();
    }
    Unlock();
    if (message == nullptr) break;
    for (auto& r : message->Recipients) {
      int32_t status = r->Status.load();
      if (status == kPageDelayed || status == kPagePending) r->Status = kPageFailed;
    }
    MessageRecord* raw = message.get();
    Finish(raw, std::move(message));
  }
  Trace("MessageList: DeleteAllMessages Done");
}
