#pragma once
// Non-delivery and delivery reports into Exchange: a report is a message in MTS-IN of class
// "REPORT.<original class>.NDR" or ".DR" from the one-off "System Administrator", addressed to the
// recipients it reports on (each with its report properties, report_properties.h), holding a copy of
// the original message when content return is requested, and submitted at once. A report is written
// once, by its submission (the transfer agent's copy): it is not saved in MTS-IN before, so a report that
// cannot be submitted leaves nothing behind.
//
// Uses MTS-IN and the address book of GatewayMapiObjects. Runs in message completion (see
// delivery_reports.h) and intake batches; reports of different envelopes may be written at once.
// Nothing throws; reporting never fails a message.

#include <memory>

#include "QVNXGateway/exchange/report_properties.h"
#include "platform/base/hresult.h"
#include "platform/mapi/address_book.h"
#include "platform/mapi/store.h"

// Creates a report in `folder`, not yet saved: `props` are set on it, `recipients` become
// its recipients (none when empty), and with an `original` (may be null) and content return (the
// PR_CONTENT_RETURN_REQUESTED of `props`: absent or TRUE) the original is copied into an embedded
// message of attachment 0. A copy that reports errors is a failure (E_FAIL). On failure `out` is null.
[[nodiscard]] HRESULT CreateReportMessage(qvnx::mapi::Folder& folder, qvnx::mapi::Message* original,
                            const qvnx::mapi::AdrList& recipients, qvnx::mapi::PropList props,
                            std::shared_ptr<qvnx::mapi::Message>& out);

// GetReportProperties, CreateReportMessage and the report sender: the report, not yet saved. S_FALSE
// with `out` null when the original has no sender (no report is made for it). Any failure: E_FAIL.
[[nodiscard]] HRESULT CreateReport(ReportKind kind, qvnx::mapi::AddrBook& addressBook, qvnx::mapi::Folder& folder,
                     qvnx::mapi::Message& original, const qvnx::mapi::AdrList& recipients,
                     std::shared_ptr<qvnx::mapi::Message>& out);

// Reports on the `recipients` of `envelope` (the original is the message embedded in its attachment 0,
// or the envelope itself when it has none) and submits the report. S_OK without an envelope or
// recipients (no report); S_FALSE, a success, when the original has no sender (no report either). A DR
// lists only the recipients whose own PR_ORIGINATOR_DELIVERY_REPORT_REQUESTED is absent or TRUE (none
// of them: no DR). E_UNEXPECTED without gateway objects.
[[nodiscard]] HRESULT SendReport(ReportKind kind, const qvnx::mapi::AdrList& recipients, qvnx::mapi::Message* envelope);
[[nodiscard]] inline HRESULT SendNdr(const qvnx::mapi::AdrList& recipients, qvnx::mapi::Message* envelope) {
  return SendReport(ReportKind::kNdr, recipients, envelope);
}
[[nodiscard]] inline HRESULT SendDr(const qvnx::mapi::AdrList& recipients, qvnx::mapi::Message* envelope) {
  return SendReport(ReportKind::kDr, recipients, envelope);
}

// A non-delivery report with diagnostic code `diagCode` for every recipient of `envelope`, numbered by
// their position from 1 (an envelope that cannot be taken at all). Results as SendReport's.
[[nodiscard]] HRESULT NdrAllRecipients(int32_t diagCode, qvnx::mapi::Message& envelope);
