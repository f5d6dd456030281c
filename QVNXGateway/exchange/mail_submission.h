#pragma once
// Mails into Exchange: delivery receipts and replies of two-way devices, submitted through the gateway's
// inbound folder MTS-IN as a gateway envelope ("ENVELOPE.IPM") that holds the mail ("IPM.NOTE") as an
// embedded message, both addressed to one Exchange user: a sender known by its directory address
// ("[EX:/o=...]", as the envelope gives it) is found by that address, any other name by exact display
// name.
//
// Uses MTS-IN and the address book of GatewayMapiObjects; called from the claim-check threads and the
// SMPP engine's callback threads at the same time (each call builds its own messages). Nothing throws.

#include <string>

#include "platform/base/hresult.h"
#include "platform/mapi/address_book.h"

// Submits a mail from `fromName` and the device address `fromAddress` to the Exchange user `toName` (a
// directory address "[EX:dn]" / "EX:dn", or an exact display name). The mail names its sender by the
// device contact's directory address ("EX" and its legacy DN), found by the device address as a proxy
// address of the connector's type; a device that is no contact is named by its device address with the
// access entries' secrets masked (of the connector's address type). S_OK when it was
// submitted. Otherwise the code of the first failing step (MAPI_E_NOT_FOUND / MAPI_E_AMBIGUOUS_RECIP
// when `toName` matches no or several entries, E_UNEXPECTED without gateway objects) or the warning of
// the submission; nothing is submitted then, and an error event names the mail (the from-address
// masked).
[[nodiscard]] HRESULT SubmitMailToExchange(const std::string& fromName, const std::string& fromAddress, const std::string& toName,
                             const std::string& subject, const std::string& body);

// Resolves `displayName` in `addressBook` (an "=" in front asks for an exact match): `out` becomes a
// one-entry list with the resolved entry. The address book's code on failure (`out` then empty).
[[nodiscard]] HRESULT ResolveDisplayName(qvnx::mapi::AddrBook& addressBook, const std::string& displayName,
                           qvnx::mapi::AdrList& out);

// The legacy DN of a directory address written "[EX:dn]" or "EX:dn" (the form in which the envelope
// names an Exchange sender), or empty for any other text.
std::string DirectoryAddress(const std::string& text);

// Looks `typedAddress` ("TYPE:address": "EX:" and a legacy DN, or any proxy address) up in the global
// address list: `out` becomes a one-entry list with the entry. MAPI_E_NOT_FOUND / MAPI_E_AMBIGUOUS_RECIP
// when no or several entries have it, E_UNEXPECTED without gateway objects (`out` then unchanged).
[[nodiscard]] HRESULT ResolveAddress(const std::string& typedAddress, qvnx::mapi::AdrList& out);
