#pragma once
// MessageList: every outbound message the connector service is delivering, each a MessageRecord with
// one RecipientRecord per device (message_record.h). Messages come from an envelope of the gateway
// queue or as one recipient (COM objects, reminders). After adding one the caller runs
// CallList::AddCalls, then CheckMessageCompletion and, when that returns 1, DeleteMessage.
// DeleteMessage completes a message: it counts, logs and reports the finished recipients and frees the
// message, or holds it (delayed recipients; at most 9 times) until ResubmitHeldMessages gives it calls
// again.
//
// Ownership: the list owns every record it returns until DeleteMessage frees it; a caller must not use
// a message after DeleteMessage. The statistics and the call list are not owned.
//
// Locks: the busy flag (Lock/Unlock) guards the two lists and the status scans; it is taken after the
// process-wide dispatch lock and the call list's flag, and before the message log's. A busy flag that
// cannot be taken within its 1000 polls fails the operation (see each member); the list is never
// touched without it. SetDNList and the envelope form of AddMessage keep the DN list of the envelope
// being taken in: the intake runs them one envelope at a time (under the dispatch lock).

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "QVNXGateway/flow/flow_hooks.h"
#include "QVNXGateway/flow/message_record.h"
#include "platform/sync/busy_flag.h"

class CallList;
class MessageLog;
class MessageStatistics;
struct EnvelopeContent;

class MessageList {
 public:
  // `statistics` and `callList` are not owned and may be null (no counting; no resubmission).
  MessageList(MessageStatistics* statistics, CallList* callList);
  // Finishes every message (DeleteAllMessages).
  ~MessageList();
  MessageList(const MessageList&) = delete;
  MessageList& operator=(const MessageList&) = delete;

  // Settings, set once at start before any message is added.
  // The message log that gets the result lines of finished messages (not owned; null: none). Fills the
  // LogMessage and CleanupLogFiles hooks.
  void SetMessageLog(MessageLog* log);
  // SendDeliveryReports of the gateway link (the SendDeliveryReports hook).
  void SetDeliveryReports(std::function<void(const MessageRecord&)> sendDeliveryReports);
  void SetHooks(MessageListHooks hooks);
  void SetFormatOptions(std::string messageFormat, std::string autoSignatureSeparator, int32_t sendNdrs,
                        int32_t badTimeAutoResubmit);
  void SetDialingRules(std::string dialingPrefix, std::string areaCode);

  // The e-mail addresses of the envelope's recipient rows, kept for the next AddMessage. 0 on success,
  // -1 when the table cannot be read or a row has no address (the DN list is then empty).
  int SetDNList(qvnx::mapi::Message& envelope);
  // Keeps the DN list entries of the rows `rows` (original row numbers), in that order: the envelope's
  // rows after a filter dropped some, so that each kept row keeps its own directory name.
  void KeepDNListRows(const std::vector<size_t>& rows);

  // A message from an envelope: the record takes a reference to the envelope and copies the entry
  // identifier and class; the texts and recipients are parsed from the envelope. Returns the record,
  // already in the list, or nullptr when the list's lock could not be taken (nothing is added and the
  // caller keeps its envelope).
  [[nodiscard]] MessageRecord* AddMessage(std::shared_ptr<qvnx::mapi::Message> envelope, std::string entryId,
                                         std::string messageClass);
  // A message with one recipient. Returns the record, already in the list, or nullptr when the lock
  // could not be taken.
  [[nodiscard]] MessageRecord* AddMessage(std::string_view from, std::string_view toName,
                                         std::string_view deviceAddress, std::string_view text);

  // Both masks of a device address (weekday, weekend), read by the device-address parser as the call
  // list reads them, so the hours a hold waits for are those AddCalls checks; 0xFFFFFF when the address
  // gives none.
  void GetRecipientHours(std::string_view deviceAddress, uint32_t& weekdayMask, uint32_t& weekendMask) const;

  // 1 when no call thread holds pages of the message and none of its recipients is pending, else 0
  // (also when the message is null, held, or the lock could not be taken).
  [[nodiscard]] int CheckMessageCompletion(MessageRecord* message);
  // Completes a message (see above). When the lock cannot be taken the message stays where it is and is
  // finished at shutdown.
  void DeleteMessage(MessageRecord* message);
  // Messages that DeleteMessages took out of the lists, counted and logged, and whose delivery reports
  // are still to be written: they belong here until WriteReports writes the reports and frees them.
  class Finished {
   public:
    bool empty() const { return m_records.empty(); }

   private:
    friend class MessageList;
    std::vector<std::unique_ptr<MessageRecord>> m_records;
  };
  // DeleteMessage for each of `messages` (in that order for their counts and log lines) under one hold
  // of the lock; their delivery reports are written side by side on a few threads, and the statistics
  // are saved once. With `later`, the reports of the messages that are not held are left to it, for
  // WriteReports once the caller has let go of its locks (a held message is reported here, as it stays
  // in the list).
  void DeleteMessages(const std::vector<MessageRecord*>& messages, Finished* later = nullptr);
  // Writes the reports of `finished` side by side, without taking the list's lock, and frees the
  // messages.
  void WriteReports(Finished finished);
  // Gives every held message whose time has come its calls again (the dispatcher, once a pass).
  void ResubmitHeldMessages();
  // The start of the first allowed hour of the recipient from now on (the start of the current hour
  // when it is allowed), or 0 when there is none within 200 hours or both masks are 0.
  int64_t GetNextAllowedTime(const RecipientRecord* recipient) const;
  // The explanation for a recipient outside its hours (non-delivery reports). No message: `text`
  // stays as it is.
  void GetRecipientNDRMessage(const MessageRecord* message, int32_t index, std::string& text) const;
  // Finishes every message, pending and delayed recipients counting as failed (shutdown).
  void DeleteAllMessages();

  bool Lock();
  void Unlock();

  // Steps of AddMessage, public for the tests of the text rules.
  void ParseMessage(MessageRecord& message);
  void BuildMessage(MessageRecord& message, const EnvelopeContent& content);
  static void ParseReplyTags(MessageRecord& message);
  static void FoldAccents(std::string& text);

  // Counts, for tests and the status tools.
  size_t GetMessageCount();
  size_t GetHeldCount();

 private:
  using Owned = std::unique_ptr<MessageRecord>;

  // Appends to the list (lock held by the caller).
  void AppendLocked(Owned message);
  MessageRecord* Append(Owned message);
  // Takes the message out of the list or the held list (lock held); nullptr when it is in neither.
  Owned TakeLocked(MessageRecord* message);
  // The hold scan: whether the message keeps delayed recipients, and the earliest retry time.
  bool ScanForHold(MessageRecord& message, int64_t& earliest) const;
  void CountRecipients(const MessageRecord& message);
  // One message being completed: `Record` is the message once taken out of the lists (or given by the
  // caller), `Held` and `Earliest` the outcome of its hold scan.
  struct Finishing {
    MessageRecord* Message = nullptr;
    Owned Record;
    bool Held = false;
    int64_t Earliest = 0;
  };
  // DeleteMessage; `owned` is the message when the caller has already taken it out of the lists.
  void Finish(MessageRecord* message, Owned owned);
  // Completes the messages of `batch` (the records are freed with the batch, or move to `later`).
  void FinishAll(std::vector<Finishing>& batch, Finished* later);
  // A held message's hold count and time; at the hold limit its delayed recipients fail and it is no
  // longer held. Lock held.
  void SettleHold(Finishing& f);

  std::vector<std::string> m_dnList;
  std::string m_messageFormat;
  int32_t m_sendNdrs = 1;
  int32_t m_badTimeAutoResubmit = 0;
  MessageListHooks m_hooks;
  qvnx::sync::BusyFlag m_busy;
  MessageStatistics* m_statistics;
  std::string m_autoSignatureSeparator;
  std::list<Owned> m_heldList;
  std::string m_dialingPrefix;
  std::string m_areaCode;
  CallList* m_callList;
  std::list<Owned> m_messages;
  std::unordered_map<const MessageRecord*, std::list<Owned>::iterator> m_positions;
};
