#pragma once
// The reports of a finished message taken from MTS-OUT: a non-delivery report for every recipient whose
// PageStatus says it was not messaged, a delivery report for every recipient that was.
//
// Status of the recipient of envelope row i (GetRecipientStatus): 0 -> delivery report; -3 (delayed)
// and -4 (already reported) -> no report; every other status -> non-delivery report with the status as
// diagnostic code and a supplementary text: "\n" + the out-of-hours explanation for 4, "\n" + the
// configured invalid-address text for 32, "\n" + the configured failure text for -1, empty otherwise.
//
// First the envelope is prepared for its reports (intake/report_envelope.h): its recipients are mapped
// back from the one-off addresses the intake wrote to their directory entries.
//
// Runs when a message is completed: inside MessageList::DeleteMessage under the process-wide dispatch
// lock, or after a call worker's completion step (MessageList::WriteReports) without it, beside the
// reports of the other messages the call completed. A failure (the envelope
// cannot be prepared, no gateway address book, a report that cannot be written or submitted) is
// returned; the caller (finished_envelopes.h) writes its event and keeps the envelope in MTS-OUT.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/hresult.h"

struct MessageRecord;

// The explanation for recipient row `index` being outside its hours (MessageList::GetRecipientNDRMessage).
using OutOfHoursText = std::function<std::string(const MessageRecord& message, int32_t index)>;

// The status a row is reported with; by default GetRecipientStatus of the message.
using RecipientStatusOf = std::function<int32_t(int32_t index)>;

[[nodiscard]] HRESULT SendDeliveryReports(const MessageRecord& message, const OutOfHoursText& outOfHoursText,
                                          const RecipientStatusOf& statusOf = {});
