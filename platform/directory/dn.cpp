/*
 * Parses, escapes and rewrites distinguished names, and splits and builds the LDAP paths that
 * carry them. Text becomes a list of RDNs with unescaped values, and formatting escapes those
 * values again, so different spellings of one name end in one canonical text. Normalising first
 * tries a single pass that accepts only plain names and falls back to the full parser for the
 * rest; both routes have to give the same text for a name they both accept. The functions share no
 * mutable state.
 */
#include "platform/directory/dn.h"

#include <algorithm>
#include <cctype>

#include "platform/base/strings.h"
#include "platform/directory/directory.h"
#include "platform/directory/directory_errors.h"

namespace qvnx::directory {

namespace {

using qvnx::base::HexDigit;

// Only the space counts as a blank here; a tab is an ordinary character of a value.
bool IsBlank(char c) { return c == ' '; }

// Reads one attribute value starting at `pos`, up to an unescaped "," ";" "+" or the end.
bool ParseValue(std::string_view text, size_t& pos, std::string& value) {
  value.clear();
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  // Inside quotes the separators are plain text, so "a,b" in quotes is the one value a,b. A
  // backslash there takes the next character literally.
  if (pos < text.size() && text[pos] == '"') {
    ++pos;
    bool closed = false;
    while (pos < text.size()) {
      char c = text[pos++];
      if (c == '"') {
        closed = true;
        break;
      }
      if (c == '\\') {
        if (pos >= text.size()) return false;
        c = text[pos++];
      }
      value += c;
    }
    if (!closed) return false;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    // After the closing quote only blanks may come before a separator or the end; other text makes
    // the name malformed.
    return pos == text.size() || text[pos] == ',' || text[pos] == ';' || text[pos] == '+';
  }
  size_t keep = 0;  // length of `value` up to its last escaped or non-blank character
  while (pos < text.size()) {
    char c = text[pos];
    if (c == ',' || c == ';' || c == '+') break;
    ++pos;
    if (c == '\\') {
      if (pos >= text.size()) return false;
      // Two hex digits are tried first, so \2C gives a comma; otherwise the one character after
      // the backslash is taken as it is, so \, gives a comma too.
      int hi = HexDigit(text[pos]);
      int lo = pos + 1 < text.size() ? HexDigit(text[pos + 1]) : -1;
      if (hi >= 0 && lo >= 0) {
        value += static_cast<char>(hi * 16 + lo);
        pos += 2;
      } else {
        value += text[pos++];
      }
      // An escaped character always counts as content, even a blank: "a\20" followed by two plain
      // blanks keeps "a" and one blank.
      keep = value.size();
      continue;
    }
    value += c;
    if (!IsBlank(c)) keep = value.size();
  }
  value.resize(keep);
  return true;
}

// Reads the attribute type and steps over its "=", leaving `pos` at the start of the value for
// ParseValue. Meeting a separator or the end before "=" fails, which is also how a trailing comma
// in a DN is rejected.
bool ParseType(std::string_view text, size_t& pos, std::string& type) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  size_t start = pos;
  while (pos < text.size() && text[pos] != '=' && text[pos] != ',' && text[pos] != '+') ++pos;
  if (pos >= text.size() || text[pos] != '=') return false;
  std::string_view raw = base::Trim(text.substr(start, pos - start));
  if (raw.empty()) return false;
  for (char c : raw) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  }
  type.assign(raw);
  ++pos;  // '='
  return true;
}

// The types that the canonical form writes in upper case. Other types keep the case they were
// written in, so NormalizeDn alone does not make two spellings equal; DnKey does.
bool IsShortType(std::string_view type) {
  static const char* const kShort[] = {"cn", "ou", "dc", "o", "l", "st", "c", "street", "uid"};
  for (const char* s : kShort) {
    if (base::EqualsNoCase(type, s)) return true;
  }
  return false;
}

}  // namespace

std::string EscapeDnValue(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  for (size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    bool special = c == ',' || c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' ||
                   c == '=';
    bool edge = (i == 0 && (c == '#' || c == ' ')) || (i + 1 == value.size() && c == ' ');
    if (c == '\0') {
      out += "\\00";
    } else if (special || edge) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
  return out;
}

// Clears `out` first and fills it as it goes, so after a failure it may hold the leading RDNs.
// NormalizeDn therefore parses into a local.
bool ParseDn(std::string_view text, Dn& out) {
  out.clear();
  if (base::Trim(text).empty()) return true;
  size_t pos = 0;
  Rdn rdn;
  while (true) {
    Ava ava;
    if (!ParseType(text, pos, ava.type) || !ParseValue(text, pos, ava.value)) return false;
    rdn.push_back(std::move(ava));
    if (pos >= text.size()) break;
    char sep = text[pos++];
    // A "+" keeps collecting into the same RDN, while "," or ";" closes it: "CN=a+UID=b,DC=x"
    // gives two RDNs, the first with two AVAs.
    if (sep != '+') {
      out.push_back(std::move(rdn));
      // The moved-from vector has unspecified content, so it is emptied before reuse.
      rdn.clear();
    }
  }
  // No separator follows the last RDN, so it is stored here.
  out.push_back(std::move(rdn));
  return true;
}

std::string FormatRdn(const Rdn& rdn) {
  std::string out;
  for (size_t i = 0; i < rdn.size(); ++i) {
    if (i > 0) out += '+';
    out += IsShortType(rdn[i].type) ? base::ToUpper(rdn[i].type) : rdn[i].type;
    out += '=';
    out += EscapeDnValue(rdn[i].value);
  }
  return out;
}

std::string FormatDn(const Dn& dn) {
  std::string out;
  for (size_t i = 0; i < dn.size(); ++i) {
    if (i > 0) out += ',';
    out += FormatRdn(dn[i]);
  }
  return out;
}

namespace {

// Reads a name written without escapes, quotes, ";" or multi-valued RDNs, with values that need no
// escape: its canonical form differs from it at most in the case of the short types. False when
// `text` is not such a name. `canonical` (optional) receives the canonical form; `same` tells whether
// that is `text` itself.
bool ReadSimpleDn(std::string_view text, std::string* canonical, bool& same) {
  same = true;
  if (canonical != nullptr) {
    canonical->clear();
    canonical->reserve(text.size());
  }
  size_t pos = 0;
  while (true) {
    const size_t type_start = pos;
    while (pos < text.size() && text[pos] != '=') {
      const char c = text[pos++];
      // A blank after a comma, as in "CN=a, DC=b", also fails here and leaves the name to the full
      // parser.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    }
    // Catches empty text, a trailing comma and a missing type.
    if (pos == text.size() || pos == type_start) return false;
    const std::string_view type = text.substr(type_start, pos - type_start);
    const bool upper = std::any_of(type.begin(), type.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
                       IsShortType(type);
    const size_t value_start = ++pos;
    while (pos < text.size() && text[pos] != ',') {
      const char c = text[pos++];
      // These are the characters EscapeDnValue escapes anywhere in a value, and the test below
      // covers its edge cases. A change to one set must be made in the other, or the quick route
      // would return text that FormatDn would have escaped.
      if (c == '+' || c == '"' || c == '\\' || c == '<' || c == '>' || c == ';' || c == '=' || c == '\0') {
        return false;
      }
    }
    const std::string_view value = text.substr(value_start, pos - value_start);
    if (!value.empty() && (value.front() == ' ' || value.front() == '#' || value.back() == ' ')) return false;
    if (upper) same = false;
    if (canonical != nullptr) {
      for (char c : type) canonical->push_back(upper ? base::ToUpperAscii(c) : c);
      canonical->push_back('=');
      canonical->append(value);
    }
    if (pos == text.size()) return true;
    if (canonical != nullptr) canonical->push_back(',');
    ++pos;  // ','
  }
}

}  // namespace

bool IsCanonicalDn(std::string_view text) {
  bool same = false;
  // Without a `canonical` string nothing is built; only `same` is worked out.
  return ReadSimpleDn(text, nullptr, same) && same;
}

bool NormalizeDn(std::string_view text, std::string& out) {
  // Names the server hands back are mostly plain ones, read here in one pass.
  std::string canonical;
  bool same = false;
  if (ReadSimpleDn(text, &canonical, same)) {
    out = std::move(canonical);
    return true;
  }
  Dn dn;
  if (!ParseDn(text, dn)) return false;
  out = FormatDn(dn);
  return true;
}

std::string DnKey(const Dn& dn) { return base::ToLower(FormatDn(dn)); }

HRESULT ParseAdsPath(std::string_view path, AdsPath& out) {
  constexpr std::string_view kPrefix = "LDAP://";
  if (!base::StartsWithNoCase(path, kPrefix)) return E_ADS_BAD_PATHNAME;
  std::string_view rest = path.substr(kPrefix.size());
  AdsPath result;
  size_t slash = rest.find('/');
  if (slash != std::string_view::npos && rest.substr(0, slash).find('=') == std::string_view::npos) {
    result.server.assign(rest.substr(0, slash));
    rest = rest.substr(slash + 1);
    if (result.server.empty()) return E_ADS_BAD_PATHNAME;
    for (char c : result.server) {
      // Brackets and colons let an IPv6 address or a port through.
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != ':' && c != '[' &&
          c != ']') {
        return E_ADS_BAD_PATHNAME;
      }
    }
  }
  if (base::EqualsNoCase(rest, "rootDSE")) {
    result.root_dse = true;
  } else {
    if (rest.empty() || !NormalizeDn(rest, result.dn)) return E_ADS_BAD_PATHNAME;
  }
  // `out` is assigned only on success, so a failed call leaves it as it was.
  out = std::move(result);
  return S_OK;
}

std::string FormatAdsPath(const std::string& server, const std::string& dn) {
  std::string out = "LDAP://";
  if (!server.empty()) out += server + "/";
  out += dn.empty() ? std::string("rootDSE") : dn;
  return out;
}

std::string AdsPathOf(std::string_view name) {
  constexpr std::string_view kScheme = "LDAP:";
  if (name.size() > kScheme.size() && name.starts_with(kScheme)) return std::string(name);
  return "LDAP://" + std::string(name);
}

std::string DnOfPath(std::string_view path) {
  constexpr std::string_view kPrefix = "LDAP://";
  if (path.size() > kPrefix.size() && path.starts_with(kPrefix)) path.remove_prefix(kPrefix.size());
  return std::string(path);
}

std::string CanonicalName(const Dn& dn) {
  std::string domain;
  size_t first_dc = dn.size();
  // Walks up from the root end while the RDNs are single "dc" ones. For "CN=Pager
  // One,CN=Users,DC=quorvane,DC=test" it stops with first_dc at 2; entries 2 and 3 form the
  // domain, then 1 and 0 follow as the path.
  for (size_t i = dn.size(); i-- > 0;) {
    if (dn[i].size() != 1 || !base::EqualsNoCase(dn[i][0].type, "dc")) break;
    first_dc = i;
  }
  for (size_t i = first_dc; i < dn.size(); ++i) {
    if (!domain.empty()) domain += '.';
    domain += dn[i][0].value;
  }
  std::string out = domain + "/";
  for (size_t i = first_dc; i-- > 0;) {
    // A multi-valued RDN contributes only its first value.
    out += dn[i].empty() ? std::string() : dn[i][0].value;
    if (i > 0) out += '/';
  }
  return out;
}

}  // namespace qvnx::directory
