#pragma once
// The LDAP backend (OpenLDAP libldap): one cached session per server URI, bound as the settings say
// (ldap_settings.h); values converted by the server's schema; paged searches (RFC 2696).

#include <memory>

#include "platform/directory/backend.h"
#include "platform/directory/ldap_settings.h"

namespace qvnx::directory {

// The first connection sets SIGPIPE to ignored when it is at its default, so that a lost server
// fails the request instead of ending the process.
//
// A provider that connects with `settings`. A session whose connection was lost is replaced at the
// next bind; objects bound before keep failing with the server-down code until released.
std::shared_ptr<Provider> MakeLdapProvider(const LdapSettings& settings);

}  // namespace qvnx::directory
