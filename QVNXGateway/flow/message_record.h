#pragma once
// The records of the message list: one MessageRecord per outbound message, one RecipientRecord per
// device recipient. MessageList (message_list.h) allocates and frees them; everyone else borrows them.
//
// Ownership: a MessageRecord owns its recipients, its reply choices and one reference to its source
// envelope. Cross pointers between a RecipientRecord and its PageRecord (call_record.h) are not owning;
// whichever side is freed first clears the other side's pointers to it.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QVNXGateway/flow/page_status.h"

namespace qvnx::mapi {
class Message;
}
struct PageRecord;

struct RecipientRecord {
  RecipientRecord() = default;
  RecipientRecord(const RecipientRecord&) = delete;
  RecipientRecord& operator=(const RecipientRecord&) = delete;
  // Clears the page record's pointers into this recipient (and its message) when one is linked.
  ~RecipientRecord();

  PageRecord* Page = nullptr;      // linked by CallList::AddCalls; cleared when the page is freed
  int32_t Index = 0;               // row of the envelope's recipient table, from 0; 0 for one-recipient messages
  std::string DeviceAddress;       // the DeviceAddress text
  std::string DirectoryName;       // address before recipient processing (DN list entry), or the to name
  std::string DisplayName;
  std::string AccessEntry = "N/A"; // entry (or modem port) the page was last tried through
  std::string GroupName;           // distribution list the recipient was reached through; often empty
  int32_t PageCount = -1;          // pages the text went out in; written by the engine
  PageStatusCell Status{kPagePending};
};

struct MessageRecord {
  MessageRecord() = default;
  MessageRecord(const MessageRecord&) = delete;
  MessageRecord& operator=(const MessageRecord&) = delete;
  ~MessageRecord();

  std::shared_ptr<qvnx::mapi::Message> SourceMessage;  // the envelope; none for one-recipient messages
  std::string EntryId;             // the gateway queue entry's identifier bytes (copied); empty when none
  std::string MessageClass;        // envelope class; empty for one-recipient messages
  int32_t HoldCount = 0;           // how often the message has been held
  int64_t HoldUntil = 0;           // seconds since 1970: when a held message may be retried
  std::string Text;                // alpha text for alphanumeric devices
  std::string NumericText;         // digits, "*" and "#" for numeric devices
  std::string SenderName;          // sender's name as the page text shows it: an address in it masked
  std::string Subject;             // normalized subject
  std::string Body;                // body after the forwarding cut
  std::string From;                // sender's display name, or the one-recipient form's from name
  std::string SenderAddress;       // "[EX:...]" for an Exchange sender
  std::vector<std::string> ReplyChoices;
  std::vector<std::unique_ptr<RecipientRecord>> Recipients;
  std::atomic<int32_t> WorkerCount{0};  // call threads holding pages of this message
  int32_t SkipLength = 0;          // leading characters a page to a PIN list ending in "M" leaves out
  int32_t ReportRequested = 0;     // 1 when the sender asked for a delivery report

  uint32_t EntryIdSize() const { return static_cast<uint32_t>(EntryId.size()); }
};

// The PageStatus of the first recipient of `message` with that index; 0 when there is none (or no
// message). The delivery reports read the statuses with it.
int32_t GetRecipientStatus(const MessageRecord* message, int32_t index);
