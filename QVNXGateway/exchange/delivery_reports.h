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
// back from the one-off addresses the intake wrote to their directory entries. An envelope that cannot
// be prepared, or no gateway address book and global address list, gets no report.
//
// Runs inside MessageList::DeleteMessage under the process-wide dispatch lock. Every failure only ends
// the reporting of that message.

#include <cstdint>
#include <functional>
#include <string>

struct MessageRecord;

// The explanation for recipient row `index` being outside its hours (MessageList::GetRecipientNDRMessage).
using OutOfHoursText = std::function<std::string(const MessageRecord& message, int32_t index)>;

void SendDeliveryReports(const MessageRecord& message, const OutOfHoursText& outOfHoursText);
