#pragma once
// The envelope of a finished message made ready for its reports: its originators and recipients mapped
// back from the one-off addresses the intake wrote to the directory entries they stand for (the search
// key "TYPE:ADDRESS" looked up as a proxy address in the global address list), "System Administrator"
// made the one-off of type "SYSTEM", every recipient numbered and marked as the gateway's responsibility,
// and the result written to the envelope's properties and recipient table (the envelope is not saved).
//
// Runs in message completion (see delivery_reports.h) and intake batches; calls for different envelopes
// may run at the same time.

#include <string>

#include "platform/base/hresult.h"
#include "platform/mapi/address_book.h"
#include "platform/mapi/message.h"

// MAPI_E_END_OF_SESSION when the directory does not answer; E_FAIL when another step fails or no
// recipient is left.
[[nodiscard]] HRESULT PrepareEnvelopeForReports(qvnx::mapi::AddrBook& addressBook, qvnx::mapi::ABContainer& globalAddressList,
                                  qvnx::mapi::Message& envelope, const std::string& addressType);

// Each entry whose search key resolves, as a proxy address, to one directory entry takes that entry's
// display name, address type, address, entry identifier and a new search key. Others, and entries without a
// search key (not looked up), stay as they are.
[[nodiscard]] HRESULT ResolveBySearchKey(qvnx::mapi::ABContainer& globalAddressList, qvnx::mapi::AdrList& list);

// Entries displayed as "System Administrator", "." or "sysadmin" (any case) become the one-off
// "System Administrator" of type "SYSTEM" with the address "System Administrator".
[[nodiscard]] HRESULT MapSystemAdministratorToSystem(qvnx::mapi::AddrBook& addressBook, qvnx::mapi::AdrList& list);
