/*
 * Turns LDIF text into typed entries and holds the name-based schema that gives the types. Parsing
 * first joins the physical lines into logical ones, then splits each at its first colon and
 * collects attributes under the record begun by the last dn line. A failure ends the parse at once
 * and leaves the caller's entries as they were. The in-memory directory loads its data this way
 * and uses the same schema when it compares values.
 */
#include "platform/directory/ldif.h"

#include <cctype>
#include <cstdlib>

#include "platform/base/base64.h"
#include "platform/base/cp1252.h"
#include "platform/base/strings.h"
#include "platform/directory/dn.h"

namespace qvnx::directory {

namespace {

// Joins folded lines and drops comments; each element is one logical line, "" between records.
std::vector<std::string> LogicalLines(std::string_view text) {
  std::vector<std::string> lines;
  bool in_comment = false;
  for (std::string line : base::Split(text, '\n')) {
    // Must come before the tests below, or the blank line of a CRLF file would be "\r" and not end
    // a record.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == ' ') {
      // Only the one leading space is dropped: "cn: ab" followed by " cd" gives "cn: abcd". A
      // continuation of a comment is discarded with it, which is why in_comment outlives the line
      // that set it.
      if (!in_comment && !lines.empty()) lines.back() += line.substr(1);
      continue;
    }
    in_comment = !line.empty() && line[0] == '#';
    if (in_comment) continue;
    lines.push_back(line);
  }
  return lines;
}

// Takes the bytes after any base64 decoding. Octets are kept as they are, while text is converted
// to Windows-1252.
Value TypedValue(std::string_view attribute, std::string raw) {
  switch (SchemaTypeOf(attribute)) {
    case ValueType::kOctets:
      return Value::Octets(std::move(raw));
    case ValueType::kInteger:
      return Value::Integer(std::strtoll(raw.c_str(), nullptr, 10));
    case ValueType::kBoolean:
      return Value::Boolean(base::EqualsNoCase(raw, "TRUE"));
    default:
      return Value::String(base::Utf8ToAnsi(raw));
  }
}

// An attribute description: a name (a letter, then letters, digits and "-") or a numeric OID, with
// options after ";". Anything else (a blank, a control byte, a "#" of a comment folded into a line)
// could not be written back as LDIF.
bool IsAttributeDescription(std::string_view name) {
  // The cast matters: a byte of 0x80 or more may be negative as a char, and isalnum is undefined
  // for that.
  if (name.empty() || !std::isalnum(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != ';' && c != '.') return false;
  }
  return true;
}

}  // namespace

ValueType SchemaTypeOf(std::string_view attribute) {
  static const char* const kOctets[] = {"extensionData", "delivEITs", "delivExtContTypes", "addressSyntax",
                                        "addressEntryDisplayTable", "helpData16", "helpData32",
                                        "perMsgDialogDisplayTable", "perRecipDialogDisplayTable",
                                        "objectGUID", "userPassword"};
  static const char* const kIntegers[] = {"deliveryMechanism", "heuristics"};
  for (const char* n : kOctets) {
    if (base::EqualsNoCase(attribute, n)) return ValueType::kOctets;
  }
  for (const char* n : kIntegers) {
    if (base::EqualsNoCase(attribute, n)) return ValueType::kInteger;
  }
  if (base::EqualsNoCase(attribute, "canPreserveDNS")) return ValueType::kBoolean;
  if (base::EqualsNoCase(attribute, "modifyTimestamp") || base::EqualsNoCase(attribute, "createTimestamp")) {
    return ValueType::kTime;
  }
  return ValueType::kString;
}

bool SchemaCaseExact(std::string_view attribute) {
  static const char* const kExact[] = {"extensionName", "adminDisplayName", "helpFileName"};
  for (const char* n : kExact) {
    if (base::EqualsNoCase(attribute, n)) return true;
  }
  return false;
}

bool ParseLdif(std::string_view text, std::vector<Entry>& out, std::string& error) {
  std::vector<Entry> entries;
  Entry* current = nullptr;
  int number = 0;
  for (const std::string& line : LogicalLines(text)) {
    ++number;
    if (line.empty()) {
      // The blank line closes the record, so the next one has to open with dn.
      current = nullptr;
      continue;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) {
      error = base::Format("line %d: no attribute name", number);
      return false;
    }
    std::string name = line.substr(0, colon);
    if (!IsAttributeDescription(name)) {
      error = base::Format("line %d: bad attribute name", number);
      return false;
    }
    // For "cn:: YWJj" the first colon is at 2 and the second at 3, so the value starts at 4 and
    // decodes to "abc".
    bool b64 = colon + 1 < line.size() && line[colon + 1] == ':';
    std::string_view rest = std::string_view(line).substr(colon + (b64 ? 2 : 1));
    // Trimming precedes decoding, so blanks at the ends of a value survive only in base64 form.
    std::string raw(base::Trim(rest));
    if (b64) {
      std::string decoded;
      if (!base::Base64Decode(raw, decoded)) {
        error = base::Format("line %d: bad base64", number);
        return false;
      }
      raw = std::move(decoded);
    }
    // Skipped only between records; inside one, "version" is an ordinary attribute.
    if (base::EqualsNoCase(name, "version") && current == nullptr) continue;
    if (current == nullptr) {
      if (!base::EqualsNoCase(name, "dn")) {
        error = base::Format("line %d: a record must begin with dn:", number);
        return false;
      }
      Entry& e = entries.emplace_back();
      if (!NormalizeDn(base::Utf8ToAnsi(raw), e.dn)) {
        error = base::Format("line %d: bad dn", number);
        return false;
      }
      // Points into entries, which may move when it grows. That happens only where a new record
      // begins, and there current is set anew.
      current = &e;
      continue;
    }
    // Repeated lines of one attribute gather their values, in file order, in a single Attribute.
    Attribute* a = FindAttribute(current->attributes, name);
    if (a == nullptr) {
      current->attributes.push_back({name, {}});
      a = &current->attributes.back();
    }
    a->values.push_back(TypedValue(name, std::move(raw)));
  }
  out = std::move(entries);
  return true;
}

}  // namespace qvnx::directory
