#pragma once
// The outcome of each recipient row of a taken envelope whose page is done, kept in the envelope's file
// in MTS-OUT (PR_PAGE_OUTCOME on the row: the recipient's PageStatus, or kPageAlreadyReported once its
// report is written) for as long as the envelope waits there for its reports. When the reports cannot
// be written, a later pass or the next start takes the envelope again: the rows with an outcome are
// reported from it and only the rows without one are paged, so a page whose outcome is known is never
// sent twice.
//
// Any thread; an envelope's outcomes are written only while it is taken (envelopes_in_flight.h), by the
// one thread that finishes its message.

#include <cstdint>
#include <map>
#include <string>

#include "platform/base/hresult.h"
#include "platform/mapi/message.h"

struct MessageRecord;

// Row index (from 0) -> outcome, for the rows that have one.
using PageOutcomes = std::map<int32_t, int32_t>;

// The outcomes held by the envelope's recipient rows as they are now; none when the table cannot be read.
PageOutcomes ReadPageOutcomes(qvnx::mapi::Message& envelope);

// The outcomes kept in the file of the envelope `entryId` of MTS-OUT; none when it cannot be read.
PageOutcomes ReadKeptPageOutcomes(const std::string& entryId);

// Writes into the file of `message`'s envelope in MTS-OUT the outcome of each recipient whose page is
// done (neither pending nor delayed): its status, or with `reported` kPageAlreadyReported. A recipient
// the message list already counts as reported keeps the outcome its row holds. Rows of pending and
// delayed recipients are left as they are. The store's code when the file cannot be written (E_FAIL
// without the gateway's MTS-OUT).
[[nodiscard]] HRESULT KeepPageOutcomes(const MessageRecord& message, bool reported);

// Each recipient of `message` whose row has an outcome becomes kPageAlreadyReported: it is not paged,
// counted or logged again (that was done when its page ended), and its report, when it is still owed,
// is written from the outcome in the envelope's file (ReportFinishedEnvelope reads it there).
void ApplyPageOutcomes(MessageRecord& message, const PageOutcomes& outcomes);

// Whether no recipient of `message` is left pending.
bool NothingToPage(const MessageRecord& message);
