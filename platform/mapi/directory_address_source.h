#pragma once
// The address book's entries read from the directory layer (platform/directory): mail-enabled
// objects (those with a legacyExchangeDN) under the default naming context of the root entry (read once,
// and again after a failed search).
//
//   by name:        exact: (displayName=name), then compared without case here;
//                   otherwise the directory's ambiguous-name match (anr=name)
//   by proxy:       (proxyAddresses=TYPE:address), one equality search; the directory must compare
//                   proxyAddresses without regard to case, as Active Directory does (README, "Directory
//                   indexes"); candidates are compared again here; "EX" also compares
//                   legacyExchangeDN, "SMTP" also the mail attribute
//   by legacy DN:   (legacyExchangeDN=dn)
// Kinds: objectClass group -> kGroup, contact -> kContact, else kUser.
// Failures: a directory that does not answer (connection lost or refused, server down, busy or
// unavailable, time-out) gives MAPI_E_END_OF_SESSION (the next call binds again); others E_FAIL.

#include <memory>
#include <string>

#include "platform/mapi/address_source.h"

namespace qvnx::mapi {

// The source sessions use unless UseAddressSource installed another.
std::shared_ptr<AddressSource> MakeDirectoryAddressSource();

// The directory that did not answer the calling thread's last look-up through such a source, and why:
// "<server>: <the directory's error text>, error 0x<code>". Empty when that look-up was answered.
std::string LastUnansweredDirectory();

}  // namespace qvnx::mapi
