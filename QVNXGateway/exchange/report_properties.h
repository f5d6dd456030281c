#pragma once
// The properties of non-delivery and delivery reports: the per-recipient report properties with their
// defaults, the report message's properties taken from the original message, the report sender, and
// the gateway's global domain identifier.

#include <string>
#include <string_view>

#include "platform/base/hresult.h"
#include "platform/mapi/address_book.h"
#include "platform/mapi/message.h"

enum class ReportKind { kNdr, kDr };

// A recipient row for a non-delivery report: the row's properties, then `extra` (replacing properties
// of the same identifier), then the default of every report property that is missing or an error
// value (reason 0, diagnostic -1, report time now, report text " ", number 1, NDR requested TRUE, DR,
// read receipt and non-receipt notification FALSE).
qvnx::mapi::PropList NdrRecipientDefaults(const qvnx::mapi::PropList& row, const qvnx::mapi::PropList& extra = {});
// The same for a delivery report (report time, report text " ", deliver time now, number 1, the four
// requested flags as above).
qvnx::mapi::PropList DrRecipientDefaults(const qvnx::mapi::PropList& row);

// The report's 16 message properties from `original`: class "REPORT.<class>.NDR" / ".DR" (IPM.NOTE for
// a missing or empty class), subject texts, submit time, subject id, report destination (the original's
// report name and entry id when it has both, else its sender's), delete-after-submit TRUE, the four
// requested flags, content return, priority and importance. The failure of GetProps is returned.
// S_FALSE with `out` empty when the original has no sender name or sender entry id: such an original
// gets no report, which is the end of its reporting and no failure.
[[nodiscard]] HRESULT GetReportProperties(qvnx::mapi::Message& original, ReportKind kind, qvnx::mapi::PropList& out);

// The one-off "System Administrator" of address type "SYSTEM" as report sender: name, address type,
// address, search key and the address book's one-off entry id.
[[nodiscard]] HRESULT ReportSenderProperties(qvnx::mapi::AddrBook& addressBook, qvnx::mapi::PropList& out);

// The global domain identifier of an X.400 address: "C=..;A=..;P=..;" in upper case, from the last
// "C=", "A=" and "P=" pieces between the `separators`; a missing part is written "A=;", followed by
// the ";" as every part ("C=US;A=;;P=ORG;").
[[nodiscard]] HRESULT BuildGlobalDomainId(std::string_view x400Address, std::string_view separators, std::string& out);
