// Attributes that Active Directory computes and the test and production servers here do not:
// distinguishedName (the entry's DN), canonicalName (from the DN) and objectGUID (the 16 bytes of
// the server's entryUUID in the GUID memory layout: the first three fields little-endian).

#include <string>
#include <vector>

#include "platform/base/strings.h"
#include "platform/com/guid.h"
#include "platform/directory/backend.h"
#include "platform/directory/dn.h"

namespace qvnx::directory {

namespace {

constexpr std::string_view kDistinguishedName = "distinguishedName";
constexpr std::string_view kCanonicalName = "canonicalName";
constexpr std::string_view kObjectGuid = "objectGUID";
constexpr std::string_view kEntryUuid = "entryUUID";

bool Asked(const std::vector<std::string>& asked, std::string_view name) {
  for (const std::string& a : asked) {
    if (base::EqualsNoCase(a, name)) return true;
  }
  return false;
}

// "bcffc4e8-8e0c-1041-958a-71d6af39cd65" -> 16 bytes; false when the text is not a UUID. A UUID is the
// braced text form of a GUID without its braces.
bool UuidToGuidBytes(std::string_view text, std::string& out) {
  GUID guid{};
  if (!com::ParseGuid("{" + std::string(text) + "}", guid)) return false;
  out = com::GuidBytes(guid);
  return true;
}

}  // namespace

const Attribute* FindAttribute(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const Attribute& a : attributes) {
    if (base::EqualsNoCase(a.name, name)) return &a;
  }
  return nullptr;
}

Attribute* FindAttribute(std::vector<Attribute>& attributes, std::string_view name) {
  for (Attribute& a : attributes) {
    if (base::EqualsNoCase(a.name, name)) return &a;
  }
  return nullptr;
}

std::vector<std::string> NamesToRequest(const std::vector<std::string>& asked) {
  std::vector<std::string> names;
  for (const std::string& a : asked) {
    if (base::EqualsNoCase(a, kDistinguishedName)) continue;
    names.push_back(a);
  }
  if (Asked(asked, kObjectGuid) && !Asked(asked, kEntryUuid)) names.emplace_back(kEntryUuid);
  // Asking for nothing but the emulated DN must not turn into "all attributes".
  if (names.empty() && !asked.empty()) names.emplace_back("1.1");
  return names;
}

void CompleteEntry(Entry& entry, const std::vector<std::string>& asked) {
  bool all = asked.empty();
  std::vector<Attribute>& attrs = entry.attributes;
  if ((all || Asked(asked, kDistinguishedName)) && !FindAttribute(attrs, kDistinguishedName)) {
    attrs.push_back({std::string(kDistinguishedName), {Value::String(entry.dn)}});
  }
  if (Asked(asked, kCanonicalName) && !FindAttribute(attrs, kCanonicalName)) {
    Dn dn;
    if (ParseDn(entry.dn, dn)) attrs.push_back({std::string(kCanonicalName), {Value::String(CanonicalName(dn))}});
  }
  if ((all || Asked(asked, kObjectGuid)) && !FindAttribute(attrs, kObjectGuid)) {
    const Attribute* uuid = FindAttribute(attrs, kEntryUuid);
    std::string guid;
    if (uuid && !uuid->values.empty() && UuidToGuidBytes(uuid->values.front().text, guid)) {
      attrs.push_back({std::string(kObjectGuid), {Value::Octets(guid)}});
    }
  }
  if (!all && !Asked(asked, kEntryUuid)) {
    std::erase_if(attrs, [](const Attribute& a) { return base::EqualsNoCase(a.name, kEntryUuid); });
  }
}

}  // namespace qvnx::directory
