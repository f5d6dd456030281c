/*
 * Converts a hive's tree to JSON text and back. SerializeHive descends through KeyToJson and
 * ValueToJson; ParseHive checks nesting, parses, compares the format tag and rebuilds the tree
 * through KeyFromJson and ValueFromJson. Names and texts are Windows-1252 in memory and UTF-8 in
 * the file. A value is stored under its type name in readable form, or, where that would not give
 * back its bytes, as a type number with hex; the reader tells the two apart by whether "type" is a
 * string or a number.
 */
#include "platform/registry/store_format.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "platform/base/strings.h"
#include "platform/base/cp1252.h"

namespace qvnx::registry::detail {

namespace {

using qvnx::base::HexDecode;
using qvnx::base::HexEncode;

using json = nlohmann::ordered_json;

// ParseHive demands exactly this text, so changing it makes existing store files unreadable.
constexpr const char* kFormatTag = "qvnx-registry 1";

// Bytes below 0x80 are the same in Windows-1252 and UTF-8, so such text can be copied unchanged in
// either direction.
bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Most names and texts are ASCII: skip the converter for them.
std::string ToUtf8(std::string_view ansi) { return IsAscii(ansi) ? std::string(ansi) : base::AnsiToUtf8(ansi); }
std::string ToAnsi(std::string_view utf8) { return IsAscii(utf8) ? std::string(utf8) : base::Utf8ToAnsi(utf8); }

struct TypeName {
  uint32_t type;
  const char* name;
};
// A type not listed here, such as REG_NONE, is stored by number. A new entry also needs a case in
// HasReadableForm, and in the two value converters unless its data is plain text.
constexpr TypeName kTypeNames[] = {{REG_SZ, "REG_SZ"},
                                   {REG_EXPAND_SZ, "REG_EXPAND_SZ"},
                                   {REG_BINARY, "REG_BINARY"},
                                   {REG_DWORD, "REG_DWORD"},
                                   {REG_MULTI_SZ, "REG_MULTI_SZ"}};

// Gives nullptr for an unlisted type; ValueToJson asks only after HasReadableForm has accepted the
// type.
const char* ReadableTypeName(uint32_t type) {
  for (const auto& t : kTypeNames) {
    if (t.type == type) return t.name;
  }
  return nullptr;
}

bool TypeFromName(std::string_view name, uint32_t& type) {
  for (const auto& t : kTypeNames) {
    if (name == t.name) {
      type = t.type;
      return true;
    }
  }
  return false;
}

// True when the readable form of the value's type reproduces its bytes exactly.
bool HasReadableForm(const RegValue& v) {
  switch (v.type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
    case REG_BINARY:
      return true;
    case REG_DWORD:
      // A REG_DWORD of, say, three bytes has no number that would restore its length, so it goes
      // out as hex.
      return v.data.size() == 4;
    case REG_MULTI_SZ:
      // Splitting and rebuilding shows whether anything is lost: data that lacks the final extra
      // "\0" comes back longer and therefore is kept as hex.
      return MultiStringValue(SplitMultiString(v.data)).data == v.data;
    default:
      return false;
  }
}

json ValueToJson(const std::string& name, const RegValue& v) {
  json j;
  j["name"] = ToUtf8(name);
  if (!HasReadableForm(v)) {
    j["type"] = v.type;
    j["hex"] = HexEncode(v.data);
    return j;
  }
  j["type"] = ReadableTypeName(v.type);
  switch (v.type) {
    case REG_DWORD: {
      uint32_t n = 0;
      // Starts at the last byte because the data is little-endian: bytes 01 02 00 00 give 0x0201,
      // written as 513.
      for (int i = 3; i >= 0; --i) n = (n << 8) | static_cast<unsigned char>(v.data[static_cast<size_t>(i)]);
      j["data"] = n;
      break;
    }
    case REG_MULTI_SZ: {
      json list = json::array();
      for (const auto& s : SplitMultiString(v.data)) list.push_back(ToUtf8(s));
      j["data"] = list;
      break;
    }
    case REG_BINARY:
      j["data"] = HexEncode(v.data);
      break;
    // Only REG_SZ and REG_EXPAND_SZ arrive here, since types without a readable form have already
    // returned.
    default:
      j["data"] = ToUtf8(v.data);
  }
  return j;
}

json KeyToJson(const KeyNode& key) {
  json values = json::array();
  for (const auto& [name, v] : key.values) values.push_back(ValueToJson(name, v));
  json keys = json::array();
  for (const auto& child : key.subkeys) keys.push_back(KeyToJson(*child));
  return json{{"name", ToUtf8(key.name)}, {"values", values}, {"keys", keys}};
}

bool ValueFromJson(const json& j, std::string& name, RegValue& v) {
  // Each member is tested with contains() before it is read, because operator[] on a const object
  // requires the key to exist.
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string() || !j.contains("type")) return false;
  name = ToAnsi(j["name"].get<std::string>());
  const json& type = j["type"];
  if (type.is_number_unsigned()) {
    v.type = type.get<uint32_t>();
    return j.contains("hex") && j["hex"].is_string() && HexDecode(j["hex"].get<std::string>(), v.data);
  }
  if (!type.is_string() || !TypeFromName(type.get<std::string>(), v.type) || !j.contains("data")) return false;
  const json& data = j["data"];
  switch (v.type) {
    case REG_DWORD:
      // The number is read as 64 bits first; 4294967296 would otherwise wrap to 0 instead of being
      // refused.
      if (!data.is_number_unsigned() || data.get<uint64_t>() > 0xFFFFFFFFu) return false;
      v = DwordValue(data.get<uint32_t>());
      return true;
    case REG_MULTI_SZ: {
      if (!data.is_array()) return false;
      std::vector<std::string> list;
      for (const auto& s : data) {
        if (!s.is_string()) return false;
        list.push_back(ToAnsi(s.get<std::string>()));
      }
      v = MultiStringValue(list);
      return true;
    }
    case REG_BINARY:
      return data.is_string() && HexDecode(data.get<std::string>(), v.data);
    default:
      if (!data.is_string()) return false;
      // TypeFromName has already set the type, so REG_SZ and REG_EXPAND_SZ stay distinct though
      // they share this branch.
      v.data = ToAnsi(data.get<std::string>());
      return true;
  }
}

// Whether no "{" or "[" of the JSON text nests deeper than `limit` (brackets inside strings do not
// count). Checked before parsing, so a hostile file never drives the parser or the key reader into
// unbounded recursion.
bool NestingWithin(std::string_view text, size_t limit) {
  // For {"a":["["]} the depth goes 1, 2, then back to 0, as the bracket inside the string is
  // skipped; a limit of 2 accepts it.
  size_t depth = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if ((c == '}' || c == ']') && depth > 0) {
      // A stray closing bracket must not take the unsigned depth below zero, where it would wrap
      // to a huge value; the parser rejects such text later.
      --depth;
    }
  }
  return true;
}

// A key at kMaxKeyDepth is JSON nesting 2 + 2 * kMaxKeyDepth (document, root object, then a "keys"
// array and an object per level); its values add three more (array, object, REG_MULTI_SZ list).
constexpr size_t kMaxJsonNesting = 2 * kMaxKeyDepth + 5;

// `depth` is the level of `key` itself, 0 for the root. Missing "values" or "keys" mean empty
// lists, but a name is required, even for the root.
bool KeyFromJson(const json& j, KeyNode& key, size_t depth) {
  if (!j.is_object() || !j.contains("name") || !j["name"].is_string()) return false;
  key.name = ToAnsi(j["name"].get<std::string>());
  if (j.contains("values")) {
    if (!j["values"].is_array()) return false;
    for (const auto& jv : j["values"]) {
      std::string name;
      RegValue v;
      if (!ValueFromJson(jv, name, v)) return false;
      // When a value name occurs twice, the later data wins at the earlier position, whereas a
      // repeated subkey name fails the whole load.
      key.SetValue(name, v);
    }
  }
  if (j.contains("keys")) {
    if (!j["keys"].is_array()) return false;
    for (const auto& jk : j["keys"]) {
      auto child = std::make_unique<KeyNode>();
      // The depth is tested before recursing, so a key at level 512 may exist but may not have
      // children.
      if (depth == kMaxKeyDepth || !KeyFromJson(jk, *child, depth + 1)) return false;
      if (!key.AdoptSubKey(std::move(child))) return false;  // two subkeys of one name
    }
  }
  return true;
}

}  // namespace

std::string SerializeHive(const KeyNode& root) {
  json doc{{"format", kFormatTag}, {"root", KeyToJson(root)}};
  // Every text went through the converter, so the replacement handler never fires; it only keeps a
  // broken byte from turning into an exception.
  return doc.dump(1, '\t', false, json::error_handler_t::replace) + "\n";
}

bool ParseHive(std::string_view text, KeyNode& root) {
  root = KeyNode{};
  if (!NestingWithin(text, kMaxJsonNesting)) return false;
  // With exceptions off, malformed text gives a discarded value, which fails the is_object() test
  // below.
  json doc = json::parse(text, nullptr, /*allow_exceptions=*/false);
  bool ok = false;
  try {
    // The order matters: on this non-const document, operator[] would insert a null for a missing
    // member, so contains() comes first.
    ok = doc.is_object() && doc.contains("format") && doc["format"] == kFormatTag && doc.contains("root") &&
         KeyFromJson(doc["root"], root, 0);
  } catch (const json::exception&) {
    ok = false;
  }
  // A failure may come after part of the tree was built, so the caller gets an empty root and not
  // a partial hive.
  if (!ok) root = KeyNode{};
  return ok;
}

}  // namespace qvnx::registry::detail
