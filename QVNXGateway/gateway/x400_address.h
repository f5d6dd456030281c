#pragma once
// The gateway's X.400 address in Exchange mode: the organisation's default recipient policy names it in
// its "gatewayProxy" values. The organisation comes from the "SiteDN" Parameters value
// ("/o=<organisation>/ou=<site>").
//
// Results: S_OK, or the failure of the step that failed (a registry failure as an HRESULT, the
// directory's result, or E_FAIL for a text of the wrong form or a policy without an "X400:" value).
// `out` is written only on success. Runs on the service thread during the connector logon.

#include <string>
#include <string_view>

#include "platform/base/hresult.h"

// The organisation of a SiteDN text: the text between a leading "/o=" and the first "/ou=". E_FAIL when
// the text holds no "/ou=" or does not begin with "/o=" before it.
[[nodiscard]] HRESULT OrganizationFromSiteDN(std::string_view siteDn, std::string& out);

// "SiteDN" of the mode's Parameters key, then OrganizationFromSiteDN.
[[nodiscard]] HRESULT ReadOrganizationName(std::string& out);

// The path of the default recipient policy of `organization` in the forest `forestDn` (the
// configuration naming context without "CN=Configuration,"); the organisation is escaped as a DN value.
std::string DefaultPolicyPath(std::string_view organization, std::string_view forestDn);

// The first "gatewayProxy" value of the default recipient policy that begins with "X400:" (compared
// with case), whole. Needs "HomeDSA" of the service, "SiteDN" and the directory.
[[nodiscard]] HRESULT GetGatewayX400Address(std::string& out);
