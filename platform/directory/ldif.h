#pragma once
// A small LDIF reader (RFC 2849 content records: "dn:", "attr: value", "attr:: base64", folded
// lines, comments), for loading test data into the in-memory directory.

#include <string>
#include <string_view>
#include <vector>

#include "platform/directory/backend.h"

namespace qvnx::directory {

// The value type an attribute has in this system's schema (tests/fixtures/ldap/qvnx.schema):
// octet strings, integers and booleans by name; everything else a string.
ValueType SchemaTypeOf(std::string_view attribute);
// Whether the schema compares the attribute's values with case (extensionName, adminDisplayName, ...).
bool SchemaCaseExact(std::string_view attribute);

// Parses `text` into entries in file order. Texts are UTF-8 in LDIF and Windows-1252 in the entries;
// values are typed with SchemaTypeOf. False (with `error` naming the line) on malformed input.
[[nodiscard]] bool ParseLdif(std::string_view text, std::vector<Entry>& out, std::string& error);

}  // namespace qvnx::directory
