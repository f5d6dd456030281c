/*
 * Finds the device contacts that an import row would meet. FindRowContacts runs one subtree search
 * for the row's address, alias and legacy DN and sorts the device contacts among the hits into the
 * row's own, others that share its alias or legacy DN, and plain holders of its address.
 * FindIdentityClash then walks the first two lists for a value that the row's contact lacks.
 * KnownIdentities answers from a set of normalised keys and leans towards "may" where its
 * comparison is uncertain. DNs are compared by their parsed keys, not as text.
 */
#include "common/devimport/device_contact_match.h"

#include <cctype>
#include <memory>

#include "common/devimport/device_contact_mark.h"
#include "platform/base/strings.h"
#include "platform/directory/dn.h"
#include "platform/directory/filter.h"

namespace devimport {

namespace {

namespace dir = qvnx::directory;

constexpr int32_t kPageSize = 1000;

// The name compared as the directory compares names; "" when it does not parse.
std::string KeyOf(const dir::Dn& dn) { return dn.empty() ? std::string() : dir::DnKey(dn); }

std::string KeyOf(const std::string& text) {
  dir::Dn dn;
  return dir::ParseDn(text, dn) ? KeyOf(dn) : std::string();
}

// Drops the leading RDN, so "CN=A,OU=B,DC=c" gives the key of "OU=B,DC=c". A name of fewer than
// two parts has no parent and gives "", as does one that does not parse.
std::string ParentKeyOf(const std::string& text) {
  dir::Dn dn;
  if (!dir::ParseDn(text, dn) || dn.size() < 2) return {};
  dn.erase(dn.begin());
  return KeyOf(dn);
}

std::vector<std::string> KeysOf(const RowIdentity& row) {
  std::vector<std::string> keys = {RowKey('n', row.displayName), RowKey('t', row.targetAddress)};
  if (!row.alias.empty()) keys.push_back(RowKey('a', row.alias));
  if (!row.legacyExchangeDn.empty()) keys.push_back(RowKey('l', row.legacyExchangeDn));
  return keys;
}

// The name is left out (not every directory indexes cn): a contact of the row's name that holds none
// of these is met by the row's add, which then changes it, or read by its name (a row without an
// access list).
std::string RowFilter(const RowIdentity& row) {
  std::string filter = "(|" + dir::EqualityFilter("proxyAddresses", row.targetAddress);
  if (!row.alias.empty()) filter += dir::EqualityFilter("mailNickname", row.alias);
  if (!row.legacyExchangeDn.empty()) filter += dir::EqualityFilter("legacyExchangeDN", row.legacyExchangeDn);
  return filter + ")";
}

std::vector<std::string> RowAttributes() {
  std::vector<std::string> names = DeviceContactStateAttributes();
  names.insert(names.end(), {"distinguishedName", "cn", "mailNickname", "displayName"});
  return names;
}

// The current row as a found contact; false when its DN is missing or was read inexactly.
bool ReadFound(dir::SearchResult& rows, FoundContact& found) {
  const std::vector<dir::Value>* dn = rows.FindColumn("distinguishedName");
  if (dn == nullptr || dn->empty() || dn->front().inexact) return false;
  found.dn = dn->front().text;
  // A column that cannot be read gets no entry at all, so later lookups see it as an absent
  // attribute rather than an empty one.
  for (const std::string& name : RowAttributes()) {
    std::vector<dir::Value> values;
    if (rows.GetColumn(name, values) == S_OK) found.stored.push_back({name, std::move(values)});
  }
  const std::vector<dir::Value>* cn = ValuesOf(found.stored, "cn");
  if (cn != nullptr && !cn->empty()) found.cn = cn->front().text;
  return true;
}

// An alias or legacy DN that a row gives: the attribute holding it, its key tag and its name in texts.
struct Claim {
  const char* attribute;
  char tag;
  const char* what;
  // Refers to the string in the RowIdentity, so a Claim must not outlive the row it was made from.
  const std::string& value;
};

// The row's alias and legacy DN that `own` (nullptr: none) does not hold already.
std::vector<Claim> ClaimsOf(const RowIdentity& row, const std::vector<dir::Attribute>* own) {
  std::vector<Claim> claims;
  for (const Claim& c : {Claim{"mailNickname", 'a', "alias", row.alias},
                         Claim{"legacyExchangeDN", 'l', "legacy DN", row.legacyExchangeDn}}) {
    // With no own contact each value the row gives is a claim; otherwise only those the contact
    // would newly acquire.
    if (!c.value.empty() && (own == nullptr || !HasValue(*own, c.attribute, c.value))) claims.push_back(c);
  }
  return claims;
}

bool HoldsIdentity(const FoundContact& found, const RowIdentity& row) {
  for (const Claim& c : ClaimsOf(row, nullptr)) {
    if (HasValue(found.stored, c.attribute, c.value)) return true;
  }
  return false;
}

}  // namespace

HRESULT FindRowContacts(const std::string& basePath, const RowIdentity& row, RowContacts& out) {
  out = RowContacts{};
  const std::string containerKey = KeyOf(row.containerDn);
  dir::Dn named;
  if (!dir::ParseDn(row.containerDn, named)) return dir::E_ADS_BAD_PATHNAME;
  // The display name goes in as an already parsed value, so a comma in it cannot split the name
  // and it needs no escaping here.
  named.insert(named.begin(), dir::Rdn{{"CN", row.displayName}});
  const std::string namedKey = KeyOf(named);

  std::unique_ptr<dir::DirectorySearch> search;
  HRESULT hr = dir::OpenSearchUnverified(basePath, search);
  if (FAILED(hr)) return hr;
  search->SetSearchPreferences({dir::SearchScope::kSubtree, kPageSize, false});
  std::unique_ptr<dir::SearchResult> rows;
  hr = search->ExecuteSearch(RowFilter(row), RowAttributes(), rows);
  if (FAILED(hr)) return hr;
  while ((hr = rows->GetNextRow()) == S_OK) {
    FoundContact found;
    if (!ReadFound(*rows, found)) continue;
    const bool device = IsDeviceContact(found.stored);
    if (KeyOf(found.dn) == namedKey) {
      found.named = true;
      if (device) {
        // Put in front whatever the order of the rows, so that a caller needs only own[0].named to
        // learn whether the row's name was found.
        out.own.insert(out.own.begin(), std::move(found));
      } else {
        out.namedOther = true;
      }
    } else if (device && HoldsIdentity(found, row)) {
      // Both tests must hold. A contact with the row's alias but another display name, or one in
      // another container, goes to `others` and counts as a different device.
      const bool renamed =
          ParentKeyOf(found.dn) == containerKey && HasValue(found.stored, "displayName", row.displayName);
      (renamed ? out.own : out.others).push_back(std::move(found));
    } else if (device && HasValue(found.stored, "proxyAddresses", row.targetAddress)) {
      out.holders.push_back(found.dn);
    }
  }
  // Only the end-of-rows code means the list is complete. With any other result `out` may hold
  // just the rows read so far.
  return hr == dir::S_ADS_NOMORE_ROWS ? S_OK : hr;
}

std::optional<IdentityClash> FindIdentityClash(const RowIdentity& row, const RowContacts& found,
                                               const std::string& ownDn, const std::vector<dir::Attribute>* own) {
  const std::string ownKey = ownDn.empty() ? std::string() : KeyOf(ownDn);
  const std::vector<Claim> claims = ClaimsOf(row, own);
  for (const std::vector<FoundContact>* contacts : {&found.own, &found.others}) {
    for (const FoundContact& contact : *contacts) {
      // The row's own contact cannot clash with itself. An `ownDn` that is empty or does not parse
      // gives an empty key, and then no contact is skipped.
      if (!ownKey.empty() && KeyOf(contact.dn) == ownKey) continue;
      for (const Claim& c : claims) {
        if (HasValue(contact.stored, c.attribute, c.value)) return IdentityClash{contact.dn, c.what};
      }
    }
  }
  return std::nullopt;
}

std::string RowKey(char tag, std::string_view text) {
  std::string key{tag, ':'};
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) return std::string(kAnyRowKey);
    // "Ann Lee" and "annlee" under the tag 'n' both give "n:annlee"; the tag keeps an alias from
    // matching a name of the same text.
    if (std::isspace(byte) == 0) key += static_cast<char>(std::tolower(byte));
  }
  return key;
}

void KnownIdentities::AddContact(const std::vector<dir::Attribute>& attributes) {
  // The cn goes under 'n', the tag KeysOf gives a row's display name, and each proxy address under
  // 't', the tag of a row's target address. The tags here and in KeysOf must stay the same.
  for (const auto& [tag, name] : {std::pair{'n', "cn"}, {'a', "mailNickname"}, {'l', "legacyExchangeDN"},
                                  {'t', "proxyAddresses"}}) {
    const std::vector<dir::Value>* values = ValuesOf(attributes, name);
    if (values == nullptr) continue;
    for (const dir::Value& v : *values) keys_.insert(RowKey(tag, v.text));
  }
}

void KnownIdentities::AddRow(const RowIdentity& row) {
  for (std::string& key : KeysOf(row)) keys_.insert(std::move(key));
}

bool KnownIdentities::MayMeet(const RowIdentity& row) const {
  for (const std::string& key : KeysOf(row)) {
    if (MayHold(key)) return true;
  }
  return false;
}

bool KnownIdentities::MayHoldElsewhere(const RowIdentity& row, const std::vector<dir::Attribute>& own) const {
  for (const Claim& c : ClaimsOf(row, &own)) {
    if (MayHold(RowKey(c.tag, c.value))) return true;
  }
  return false;
}

bool KnownIdentities::MayHold(const std::string& key) const {
  // The wildcard works both ways: a row whose key is "*" may meet anything, and one "*" among the
  // stored keys makes the answer true for every row.
  return key == kAnyRowKey || keys_.contains(key) || keys_.contains(std::string(kAnyRowKey));
}

}  // namespace devimport
