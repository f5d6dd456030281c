#pragma once
// Checks of the directory-backed address source, run against the in-memory directory (plain tests)
// and against a private slapd (ldap tests). Both hold tests/fixtures/ldap/seed.ldif plus
// ExtraEntriesLdif(), and the directory layer answers from them while the checks run.

#include <string>

namespace qvnx::mapi::testing {

// A second pager whose name shares a prefix with "Pager One", and a mail-enabled group.
std::string ExtraEntriesLdif();

// The lookups by name, proxy address and legacy DN, and an address book reading the directory.
void CheckDirectorySource();

}  // namespace qvnx::mapi::testing
