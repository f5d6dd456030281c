#pragma once
// Distinguished names and directory paths: escaping of values (RFC 4514), a tolerant parser that also
// takes the older quoted form ("CN=\"a,b\"") and any "\x" escape, and one canonical way of writing a
// DN back (attribute types in upper case, values escaped as RFC 4514 asks). Every DN the layer sends
// or returns goes through here, so a value can never change the structure of the name it is put in.

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/hresult.h"

namespace qvnx::directory {

struct Ava {
  std::string type;   // as written ("CN", "dc", ...)
  std::string value;  // unescaped
};
using Rdn = std::vector<Ava>;  // one or more AVAs joined by "+"
using Dn = std::vector<Rdn>;   // leaf first

// Parses `text` ("" is the empty DN). False for a malformed name (an RDN without "=", an unclosed
// quote, a dangling "\").
[[nodiscard]] bool ParseDn(std::string_view text, Dn& out);

// Canonical text: "CN=Pager One,CN=Users,DC=quorvane,DC=test".
std::string FormatRdn(const Rdn& rdn);
std::string FormatDn(const Dn& dn);

// Parse + format; false (and `out` untouched) when `text` does not parse.
[[nodiscard]] bool NormalizeDn(std::string_view text, std::string& out);

// Whether `text` is a non-empty DN already in the canonical form, found without parsing it: types of
// letters, digits, "-" and ".", the short ones in upper case, single-valued RDNs joined by ",", and
// values needing no escape. False also for some canonical names (those with escapes); for such a name
// ParseDn + FormatDn give the answer.
bool IsCanonicalDn(std::string_view text);

// A key for comparing names: canonical form folded to lower case (ASCII), as the server compares
// the naming attributes of this system (all case-ignore).
std::string DnKey(const Dn& dn);

// "LDAP://[server/]DN" or "LDAP://[server/]rootDSE". The part before the first "/" is a server only
// when it holds no "=" (so a DN that holds "/" needs no quoting). The DN is normalised.
struct AdsPath {
  std::string server;  // "" for the configured server
  std::string dn;      // canonical; "" for the root entry
  bool root_dse = false;
};
[[nodiscard]] HRESULT ParseAdsPath(std::string_view path, AdsPath& out);
std::string FormatAdsPath(const std::string& server, const std::string& dn);
// `name` as a path to bind: itself when it is one already ("LDAP:..."), else "LDAP://" + name.
std::string AdsPathOf(std::string_view name);
// The DN of a path: what follows "LDAP://" when something does (a parent path as the directory gives
// it), else `path` as it is.
std::string DnOfPath(std::string_view path);

// The domain part of a DN ("DC=quorvane,DC=test" -> "quorvane.test") followed by the other RDN
// values from the top down, joined by "/": "quorvane.test/Users/Pager One".
std::string CanonicalName(const Dn& dn);

}  // namespace qvnx::directory
