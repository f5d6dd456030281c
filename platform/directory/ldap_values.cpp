// Typed values over LDAP: the schema's syntax decides how a value read from the server is typed;
// texts cross the edge as UTF-8 and are Windows-1252 inside.

#include <ldap.h>
#include <ldap_schema.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/cp1252.h"
#include "platform/base/strings.h"
#include "platform/directory/ldap_session.h"

namespace qvnx::directory {

namespace {

// Maps a syntax OID to a value type by what follows the common prefix:
// "1.3.6.1.4.1.1466.115.121.1.27" leaves "27", an integer. An empty OID, one outside the prefix or
// an unlisted number is treated as a string.
ValueType TypeOfSyntax(std::string_view oid) {
  constexpr std::string_view kPrefix = "1.3.6.1.4.1.1466.115.121.1.";
  if (oid.substr(0, kPrefix.size()) != kPrefix) return ValueType::kString;
  std::string_view n = oid.substr(kPrefix.size());
  if (n == "40" || n == "5" || n == "8" || n == "28") return ValueType::kOctets;
  if (n == "27") return ValueType::kInteger;
  if (n == "7") return ValueType::kBoolean;
  if (n == "24") return ValueType::kTime;
  return ValueType::kString;
}

// What Load keeps of one attribute type once the parsed form is freed. Names and sup are
// lower-cased so that they match as map keys; syntax stays empty when the definition gives none.
struct TypeDef {
  std::vector<std::string> names;
  std::string syntax;
  std::string sup;
};

}  // namespace

// Rebuilds the table in two base searches: the root entry tells where the subschema is, then the
// subschema entry gives the definitions. The old table is dropped first, so after a failed load
// TypeOf answers kString for every name.
void LdapSchema::Load(LDAP* ld) {
  types_.clear();
  char* root_attrs[] = {const_cast<char*>("subschemaSubentry"), nullptr};
  LDAPMessage* res = nullptr;
  // Stays in use when the root entry cannot be read or does not publish subschemaSubentry.
  std::string subschema = "cn=Subschema";
  if (ldap_search_ext_s(ld, "", LDAP_SCOPE_BASE, "(objectClass=*)", root_attrs, 0, nullptr, nullptr, nullptr,
                        1, &res) == LDAP_SUCCESS) {
    if (LDAPMessage* e = ldap_first_entry(ld, res)) {
      if (berval** v = ldap_get_values_len(ld, e, "subschemaSubentry")) {
        if (v[0]) subschema.assign(v[0]->bv_val, v[0]->bv_len);
        ldap_value_free_len(v);
      }
    }
  }
  ldap_msgfree(res);
  res = nullptr;
  char* attrs[] = {const_cast<char*>("attributeTypes"), nullptr};
  if (ldap_search_ext_s(ld, subschema.c_str(), LDAP_SCOPE_BASE, "(objectClass=subschema)", attrs, 0, nullptr,
                        nullptr, nullptr, 1, &res) != LDAP_SUCCESS) {
    // A failed search can still hand back a result message, so it is freed here too.
    ldap_msgfree(res);
    return;
  }
  std::vector<TypeDef> defs;
  if (LDAPMessage* e = ldap_first_entry(ld, res)) {
    if (berval** vals = ldap_get_values_len(ld, e, "attributeTypes")) {
      for (int i = 0; vals[i]; ++i) {
        // The parser wants a terminated string, while a berval carries only a pointer and a
        // length.
        std::string text(vals[i]->bv_val, vals[i]->bv_len);
        int code = 0;
        const char* err = nullptr;
        LDAPAttributeType* at = ldap_str2attributetype(text.c_str(), &code, &err, LDAP_SCHEMA_ALLOW_ALL);
        // A definition that does not parse is skipped; its names are then absent and read as
        // strings.
        if (at == nullptr) continue;
        TypeDef def;
        for (char** n = at->at_names; n && *n; ++n) def.names.push_back(base::ToLower(*n));
        if (at->at_syntax_oid) def.syntax = at->at_syntax_oid;
        if (at->at_sup_oid) def.sup = base::ToLower(at->at_sup_oid);
        ldap_attributetype_free(at);
        defs.push_back(std::move(def));
      }
      ldap_value_free_len(vals);
    }
  }
  ldap_msgfree(res);
  // Attribute types without a syntax take their superior's (a few levels at most).
  std::map<std::string, std::string> syntax_of;
  std::map<std::string, std::string> sup_of;
  for (const TypeDef& d : defs) {
    for (const std::string& n : d.names) {
      syntax_of[n] = d.syntax;
      sup_of[n] = d.sup;
    }
  }
  // Climbs from name to superior until a syntax turns up: if "cn" has none and its sup is "name",
  // the syntax of "name" decides. The limit of 8 steps also ends a cycle of superiors.
  for (const auto& [name, syntax] : syntax_of) {
    std::string s = syntax;
    std::string at = name;
    for (int depth = 0; s.empty() && depth < 8; ++depth) {
      auto sup = sup_of.find(at);
      if (sup == sup_of.end() || sup->second.empty()) break;
      at = sup->second;
      auto it = syntax_of.find(at);
      if (it == syntax_of.end()) break;
      s = it->second;
    }
    types_[name] = TypeOfSyntax(s);
  }
}

ValueType LdapSchema::TypeOf(std::string_view attribute) const {
  // Looked up for every attribute of every entry read: names of usual length are folded on the stack.
  char folded[64];
  // A name of exactly 64 characters still fits, since the view built below needs no terminator.
  if (attribute.size() > sizeof(folded)) {
    auto it = types_.find(base::ToLower(attribute));
    return it == types_.end() ? ValueType::kString : it->second;
  }
  for (size_t i = 0; i < attribute.size(); ++i) folded[i] = base::ToLowerAscii(attribute[i]);
  auto it = types_.find(std::string_view(folded, attribute.size()));
  return it == types_.end() ? ValueType::kString : it->second;
}

// Inverse of DecodeValue, giving the bytes to send. Only strings are converted between code pages;
// octets must pass unchanged or binary data would be altered.
std::string EncodeValue(const Value& v) {
  switch (v.type) {
    case ValueType::kOctets:
    case ValueType::kTime:
      return v.text;
    case ValueType::kInteger:
      return std::to_string(v.number);
    case ValueType::kBoolean:
      return v.number ? "TRUE" : "FALSE";
    case ValueType::kString:
      break;
  }
  return base::AnsiToUtf8(v.text);
}

Value DecodeValue(ValueType type, const char* data, size_t size) {
  const std::string_view raw(data, size);
  switch (type) {
    case ValueType::kOctets:
      return Value::Octets(std::string(raw));
    case ValueType::kInteger:
      // The copy gives strtoll its terminator; text that does not start with a number yields 0.
      return Value::Integer(std::strtoll(std::string(raw).c_str(), nullptr, 10));
    case ValueType::kBoolean:
      return Value::Boolean(base::EqualsNoCase(raw, "TRUE"));
    case ValueType::kTime:
      return Value{ValueType::kTime, std::string(raw), 0};
    case ValueType::kString:
      break;
  }
  const bool ascii = std::all_of(raw.begin(), raw.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return Value::String(std::string(raw));  // the same in both code pages
  Value value = Value::String(base::Utf8ToAnsi(raw));
  // Converts back and compares, to mark text that Windows-1252 cannot hold. The UTF-8 bytes C3 A9
  // become E9 and return as C3 A9, so they are exact; a Cyrillic letter does not survive the trip
  // and sets inexact.
  value.inexact = base::AnsiToUtf8(value.text) != raw;
  return value;
}

}  // namespace qvnx::directory
