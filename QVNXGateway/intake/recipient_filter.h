#pragma once
// The filter of an envelope's recipients by address type: each recipient is numbered (PR_RECIPIENT_NUMBER
// when missing, PR_ROWID = its position) and kept, unless it is of another address type than the
// connector's and the gateway is responsible for it: then error event 1001 says so and it is dropped.

#include <string>

#include "platform/base/hresult.h"
#include "platform/mapi/mapi_types.h"

// `rows` and `recipients` go together, entry f with row f. E_FAIL (nothing kept) when a recipient entry
// has no PR_ADDRTYPE value as its second property. With `forceNotResponsible` every recipient is kept.
[[nodiscard]] HRESULT FilterOutboundRecipients(bool defaultResponsible, bool forceNotResponsible, const std::string& addressType,
                                 qvnx::mapi::RowSet& rows, qvnx::mapi::AdrList& recipients,
                                 qvnx::mapi::AdrList& kept);

// Every recipient kept and numbered, whatever its type (the recipients of a report).
[[nodiscard]] inline HRESULT NumberReportRecipients(const std::string& addressType, qvnx::mapi::RowSet& rows,
                                      qvnx::mapi::AdrList& recipients, qvnx::mapi::AdrList& kept) {
  return FilterOutboundRecipients(true, true, addressType, rows, recipients, kept);
}

// PR_ROWID of every entry becomes a null property.
void StripRowIds(qvnx::mapi::AdrList& list);
