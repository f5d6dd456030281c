#pragma once
// The primary SMTP address of an Exchange address book entry, for the SMTP engine.

#include <string>

#include "platform/base/hresult.h"

// Resolves `displayName` in the gateway's address book (a directory address "[EX:dn]" / "EX:dn" by that
// address in the global address list) and sets `result` to the address of the entry's primary SMTP
// proxy (the one written "SMTP:" in upper case; the last one when there are several).
// S_OK with `result` unchanged when the entry has none; the resolution's code (MAPI_E_NOT_FOUND,
// MAPI_E_AMBIGUOUS_RECIP, E_UNEXPECTED without gateway objects) with `result` unchanged otherwise.
[[nodiscard]] HRESULT MAPI_GetSMTPAddress(const std::string& displayName, std::string& result);
