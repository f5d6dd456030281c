#pragma once
// A finished message from MTS-OUT, reported and its envelope finished: the reports are written
// (delivery_reports.h); then the envelope is deleted from MTS-OUT, unless the message is held with
// delayed recipients, whose envelope waits for them with the outcomes of its reported pages kept.
//
// Reports that cannot be written cost no second page: the outcome of every finished page is kept in
// the envelope's file (intake/page_outcomes.h), an event names the message, and the envelope is left
// for a later intake pass, which writes the reports from the kept outcomes (and pages only rows without
// one), in this run or at the next start. Only when even the outcomes cannot be kept does the envelope
// stay taken until the next start, which pages it again.
//
// Runs where the message list's report hook runs (MessageList::DeleteMessages, WriteReports) and in an
// intake batch for an envelope whose pages all have an outcome.

#include <cstdint>
#include <string>

#include "QVNXGateway/exchange/delivery_reports.h"
#include "platform/base/hresult.h"

struct MessageRecord;
class MessageList;

// The out-of-hours explanation of `list` (MessageList::GetRecipientNDRMessage).
OutOfHoursText OutOfHoursTextOf(const MessageList& list);

// The result of the reports. `again`: an intake pass reports kept outcomes; a directory that does not
// answer is then the intake's to tell (one event per outage, intake/directory_wait.h), not an event of
// this message at every pass.
HRESULT ReportFinishedEnvelope(const MessageRecord& message, const OutOfHoursText& outOfHoursText,
                               bool again = false);
