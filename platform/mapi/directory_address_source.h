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
// Failures: a lost or refused connection gives MAPI_E_END_OF_SESSION (the next call binds again);
// others E_FAIL.

#include <memory>

#include "platform/mapi/address_source.h"

namespace qvnx::mapi {

// The source sessions use unless UseAddressSource installed another.
std::shared_ptr<AddressSource> MakeDirectoryAddressSource();

}  // namespace qvnx::mapi
