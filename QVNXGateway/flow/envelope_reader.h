#pragma once
// Reads what the message list needs of an outbound envelope from the gateway queue: the message as its
// sender wrote it (attachment 0, an embedded message) and the envelope's recipient rows. The message
// list turns this into a MessageRecord (message_list.h); the reading is kept apart so that the text
// rules can be tested on plain values.
//
// Reads only; the envelope is not changed. Safe on any thread for distinct envelopes.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvnx::mapi {
class Message;
}

// Which texts of the embedded message could be read.
enum class EnvelopeTextCase {
  kFull,    // sender name, body and normalized subject
  kNoBody,  // sender name and normalized subject, no body
  kNone,    // not even those
};

struct EnvelopeRecipientRow {
  std::optional<std::string> EmailAddress;  // PR_EMAIL_ADDRESS
  std::optional<std::string> DisplayName;   // PR_DISPLAY_NAME
  std::optional<int32_t> GroupNumber;       // the long property 0x66620003: 1-based index into the names
};

struct EnvelopeContent {
  bool Opened = false;                 // attachment 0 and its embedded message could be opened
  std::string SenderAddress;           // "[EX:...]" when the sender's address type is "EX"
  int32_t ReportRequested = 0;         // PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED, 0 when unreadable
  EnvelopeTextCase TextCase = EnvelopeTextCase::kNone;
  std::string SenderName;
  std::string Subject;                 // PR_NORMALIZED_SUBJECT (read in every text case)
  std::string Body;                    // PR_BODY, as read
  std::vector<std::string> Names;      // display names of the embedded message's recipients ("Unknown")
  std::vector<EnvelopeRecipientRow> Rows;  // the envelope's recipient table, in order
};

using EnvelopeTrace = std::function<void(const std::string&)>;

// Fills `out` from the envelope. What cannot be read stays at its default (see EnvelopeContent);
// nothing fails as a whole.
void ReadEnvelope(qvnx::mapi::Message& envelope, EnvelopeContent& out, const EnvelopeTrace& trace);

// The PR_EMAIL_ADDRESS of every row of the envelope's recipient table, in order. Returns 0 on success;
// -1 when the table cannot be opened or read, or a row has no address (`addresses` is then empty).
// `failure` receives "A" (a row without an address), "B" (rows unreadable) or "C" (no table).
int ReadEnvelopeAddresses(qvnx::mapi::Message& envelope, std::vector<std::string>& addresses, std::string& failure);
