/*
 * Builds, parses, prints and evaluates LDAP search filters. Text is parsed by recursive descent
 * into a tree of nodes that hold unescaped values, and printing escapes them again. An "anr" test
 * has no meaning of its own to the matcher, so the tree must go through ExpandAnr before
 * MatchFilter if such tests are to work. Matching walks the tree and asks a callback for the
 * values of each attribute it meets.
 */
#include "platform/directory/filter.h"

#include <cctype>

#include "platform/base/strings.h"
#include "platform/directory/directory.h"

namespace qvnx::directory {

namespace {

using qvnx::base::HexDigit;

using Kind = FilterNode::Kind;

// Unescapes one value piece ("\2a" -> "*"). False for a bad escape.
bool Unescape(std::string_view raw, std::string& out) {
  // Needs exactly two hex digits after each backslash, unlike the DN syntax, which also takes a
  // single escaped character.
  out.clear();
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\') {
      out += raw[i];
      continue;
    }
    if (i + 2 >= raw.size()) return false;
    int hi = HexDigit(raw[i + 1]);
    int lo = HexDigit(raw[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

// Recursive-descent parser with one cursor that only moves forward. It holds a view of the text,
// so the text must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Accepts a parenthesised filter or a bare item such as "cn=a", with blanks around either.
  // Anything left after the filter makes the parse fail.
  bool ParseAll(FilterNode& out) {
    SkipBlanks();
    if (pos_ < text_.size() && text_[pos_] == '(') {
      if (!ParseParenthesized(out)) return false;
    } else {
      // A bare item: the whole text.
      size_t end = text_.size();
      while (end > pos_ && text_[end - 1] == ' ') --end;
      if (!ParseItem(text_.substr(pos_, end - pos_), out)) return false;
      pos_ = text_.size();
    }
    SkipBlanks();
    return pos_ == text_.size();
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
  }

  // Expects the cursor on "(" and on success leaves it just past the matching ")". It appends to
  // `out.children`, so `out` must be a fresh node.
  bool ParseParenthesized(FilterNode& out) {
    if (pos_ >= text_.size() || text_[pos_] != '(') return false;
    ++pos_;
    SkipBlanks();
    if (pos_ >= text_.size()) return false;
    char c = text_[pos_];
    if (c == '&' || c == '|' || c == '!') {
      ++pos_;
      out.kind = c == '&' ? Kind::kAnd : c == '|' ? Kind::kOr : Kind::kNot;
      SkipBlanks();
      while (pos_ < text_.size() && text_[pos_] == '(') {
        FilterNode child;
        if (!ParseParenthesized(child)) return false;
        out.children.push_back(std::move(child));
        SkipBlanks();
      }
      // "!" takes exactly one operand; "&" and "|" need at least one. MatchFilter relies on the
      // first rule.
      if (out.kind == Kind::kNot && out.children.size() != 1) return false;
      if (out.kind != Kind::kNot && out.children.empty()) return false;
    } else {
      // The scan also stops at "(", so "(cn=a(b)" fails at the check for ")" below. A literal
      // parenthesis has to be written as \28 or \29.
      size_t start = pos_;
      while (pos_ < text_.size() && text_[pos_] != ')' && text_[pos_] != '(') ++pos_;
      if (!ParseItem(text_.substr(start, pos_ - start), out)) return false;
    }
    if (pos_ >= text_.size() || text_[pos_] != ')') return false;
    ++pos_;
    return true;
  }

  // ";" is allowed for attribute options such as "userCertificate;binary". ":" is not, so
  // extensible matches are rejected.
  static bool ValidAttribute(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != ';') return false;
    }
    return true;
  }

  static bool ParseItem(std::string_view item, FilterNode& out) {
    size_t eq = item.find('=');
    if (eq == std::string_view::npos || eq == 0) return false;
    std::string_view attr = item.substr(0, eq);
    std::string_view raw = item.substr(eq + 1);
    // Matters for bare items, whose text was not cut at parentheses.
    if (raw.find_first_of("()") != std::string_view::npos) return false;
    // The split is at the first "=", so the first character of a two-character operator is the
    // last of `attr`: "age>=5" gives "age>" and "5", and the ">" is then removed.
    char op = attr.back();
    if (op == '>' || op == '<' || op == '~') {
      attr.remove_suffix(1);
      out.kind = op == '>' ? Kind::kGreaterOrEqual : op == '<' ? Kind::kLessOrEqual : Kind::kApprox;
    } else if (raw == "*") {
      out.kind = Kind::kPresent;
    } else if (raw.find('*') != std::string_view::npos) {
      out.kind = Kind::kSubstring;
    } else {
      out.kind = Kind::kEquality;
    }
    // Blanks around the attribute name are dropped, but those in the value are kept as part of it.
    attr = base::Trim(attr);
    if (!ValidAttribute(attr)) return false;
    out.attribute.assign(attr);
    if (out.kind == Kind::kPresent) return true;
    if (out.kind != Kind::kSubstring) return Unescape(raw, out.value);
    // Splitting comes before unescaping for the same reason. "a*b*c*d" gives initial "a", middle
    // pieces "b" and "c", and final "d"; an empty middle piece, as in "a**d", adds no condition
    // and is left out.
    std::vector<std::string> pieces = base::Split(raw, '*');
    if (!Unescape(pieces.front(), out.initial) || !Unescape(pieces.back(), out.final_part)) return false;
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
      std::string piece;
      if (!Unescape(pieces[i], piece)) return false;
      if (!piece.empty()) out.any.push_back(std::move(piece));
    }
    return true;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// For a substring node the value becomes the initial piece and the others stay empty, which makes
// it a prefix match.
FilterNode Leaf(Kind kind, std::string attribute, std::string value) {
  FilterNode node;
  node.kind = kind;
  node.attribute = std::move(attribute);
  if (kind == Kind::kSubstring) {
    node.initial = std::move(value);
  } else {
    node.value = std::move(value);
  }
  return node;
}

FilterNode Branch(Kind kind, std::vector<FilterNode> children) {
  FilterNode node;
  node.kind = kind;
  node.children = std::move(children);
  return node;
}

// Turns one search word into an OR over the naming attributes. A leading "=" asks for exact
// matches instead of prefixes. "Ann Lee" gives eleven branches: eight prefix tests, one equality
// test on legacyExchangeDN, and two ANDs that try the words as first and last name in both orders.
FilterNode AnrExpansion(const std::string& raw) {
  bool exact = !raw.empty() && raw[0] == '=';
  std::string value = exact ? raw.substr(1) : raw;
  Kind match = exact ? Kind::kEquality : Kind::kSubstring;
  static const char* const kPrefixed[] = {"displayName",    "givenName",      "sn",
                                          "cn",             "mailNickname",   "sAMAccountName",
                                          "proxyAddresses", "physicalDeliveryOfficeName"};
  std::vector<FilterNode> any;
  for (const char* attr : kPrefixed) any.push_back(Leaf(match, attr, value));
  any.push_back(Leaf(Kind::kEquality, "legacyExchangeDN", value));
  size_t blank = value.find(' ');
  if (!exact && blank != std::string::npos && blank > 0 && blank + 1 < value.size()) {
    // The split is at the first blank, so "Ann Mary Lee" gives "Ann" and "Mary Lee".
    std::string first = value.substr(0, blank);
    std::string second(base::Trim(value.substr(blank + 1)));
    any.push_back(Branch(Kind::kAnd, {Leaf(match, "givenName", first), Leaf(match, "sn", second)}));
    any.push_back(Branch(Kind::kAnd, {Leaf(match, "givenName", second), Leaf(match, "sn", first)}));
  }
  return Branch(Kind::kOr, std::move(any));
}

bool ContainsNoCase(std::string_view hay, std::string_view needle, size_t& from) {
  size_t at = base::FindNoCase(hay, needle, from);
  if (at == std::string_view::npos) return false;
  // Moves `from` past the match, so that the next piece is searched for only after this one.
  from = at + needle.size();
  return true;
}

bool MatchSubstring(const FilterNode& node, std::string_view v) {
  if (!base::StartsWithNoCase(v, node.initial)) return false;
  size_t from = node.initial.size();
  for (const std::string& piece : node.any) {
    if (!ContainsNoCase(v, piece, from)) return false;
  }
  if (node.final_part.empty()) return true;
  // The final piece may not overlap what has already matched: "ab*ba" does not match "aba", since
  // 3 is less than 2 + 2.
  if (v.size() < from + node.final_part.size()) return false;
  return base::EqualsNoCase(v.substr(v.size() - node.final_part.size()), node.final_part);
}

bool MatchValue(const FilterNode& node, const std::string& v) {
  switch (node.kind) {
    case Kind::kEquality:
    // Approximate matching is treated as case-insensitive equality.
    case Kind::kApprox:
      return base::EqualsNoCase(v, node.value);
    case Kind::kSubstring:
      return MatchSubstring(node, v);
    case Kind::kGreaterOrEqual:
      return base::CompareNoCase(v, node.value) >= 0;
    case Kind::kLessOrEqual:
      return base::CompareNoCase(v, node.value) <= 0;
    // The remaining kinds are handled by MatchFilter before it gets here.
    default:
      return false;
  }
}

}  // namespace

std::string EscapeFilterValue(std::string_view value) {
  std::string out;
  out.reserve(value.size() + 8);
  // Escapes the characters with a meaning in filter syntax and the NUL byte; other bytes, UTF-8
  // included, pass unchanged.
  for (char c : value) {
    if (c == '*' || c == '(' || c == ')' || c == '\\' || c == '\0') {
      unsigned char u = static_cast<unsigned char>(c);
      out += '\\';
      base::AppendHexByte(out, u);
    } else {
      out += c;
    }
  }
  return out;
}

// Only the value is escaped. The attribute goes in as given, so it must be a plain attribute name.
std::string EqualityFilter(std::string_view attribute, std::string_view value) {
  return "(" + std::string(attribute) + "=" + EscapeFilterValue(value) + ")";
}

std::string PrefixFilter(std::string_view attribute, std::string_view value) {
  // The star is added after escaping and so stays a wildcard. An empty value gives "(cn=*)", which
  // is a presence test.
  return "(" + std::string(attribute) + "=" + EscapeFilterValue(value) + "*)";
}

// "=" is not escaped, so the value "=smith" gives "(anr==smith)", which ExpandAnr reads as an
// exact search.
std::string AnrFilter(std::string_view value) { return EqualityFilter("anr", value); }

// Each part must already be a complete filter in parentheses. An empty list gives "(&)", which
// ParseFilter rejects.
std::string AndFilter(const std::vector<std::string>& parts) {
  std::string out = "(&";
  for (const std::string& p : parts) out += p;
  return out + ")";
}

bool ParseFilter(std::string_view text, FilterNode& out) {
  // Parsed into a local node, so `out` keeps its content on failure.
  FilterNode node;
  if (!Parser(text).ParseAll(node)) return false;
  out = std::move(node);
  return true;
}

std::string FormatFilter(const FilterNode& node) {
  switch (node.kind) {
    case Kind::kAnd:
    case Kind::kOr:
    case Kind::kNot: {
      std::string out = node.kind == Kind::kAnd ? "(&" : node.kind == Kind::kOr ? "(|" : "(!";
      for (const FilterNode& child : node.children) out += FormatFilter(child);
      return out + ")";
    }
    case Kind::kPresent:
      return "(" + node.attribute + "=*)";
    case Kind::kSubstring: {
      std::string out = "(" + node.attribute + "=" + EscapeFilterValue(node.initial) + "*";
      for (const std::string& piece : node.any) out += EscapeFilterValue(piece) + "*";
      return out + EscapeFilterValue(node.final_part) + ")";
    }
    case Kind::kGreaterOrEqual:
      return "(" + node.attribute + ">=" + EscapeFilterValue(node.value) + ")";
    case Kind::kLessOrEqual:
      return "(" + node.attribute + "<=" + EscapeFilterValue(node.value) + ")";
    case Kind::kApprox:
      return "(" + node.attribute + "~=" + EscapeFilterValue(node.value) + ")";
    case Kind::kEquality:
      break;
  }
  return "(" + node.attribute + "=" + EscapeFilterValue(node.value) + ")";
}

// Rewrites the tree in place. The replacement is built in full before it is assigned over the node
// whose value it reads, and it contains no "anr" test that would need another pass.
void ExpandAnr(FilterNode& node) {
  if (node.kind == Kind::kEquality && base::EqualsNoCase(node.attribute, "anr")) {
    node = AnrExpansion(node.value);
    return;
  }
  if (node.kind == Kind::kSubstring && base::EqualsNoCase(node.attribute, "anr")) {
    // "anr=ab*" asks for the same prefix match as "anr=ab".
    node = AnrExpansion(node.initial);
    return;
  }
  for (FilterNode& child : node.children) ExpandAnr(child);
}

// There are only two outcomes: an attribute without values fails a comparison, and "!" then turns
// that into a match, so "(!(cn=a))" accepts an entry that has no cn.
bool MatchFilter(const FilterNode& node, const ValuesOf& values_of) {
  switch (node.kind) {
    case Kind::kAnd:
      for (const FilterNode& c : node.children) {
        if (!MatchFilter(c, values_of)) return false;
      }
      return true;
    case Kind::kOr:
      for (const FilterNode& c : node.children) {
        if (MatchFilter(c, values_of)) return true;
      }
      return false;
    case Kind::kNot:
      return !MatchFilter(node.children.front(), values_of);
    case Kind::kPresent:
      return !values_of(node.attribute).empty();
    default:
      // One matching value of a multi-valued attribute is enough.
      for (const std::string& v : values_of(node.attribute)) {
        if (MatchValue(node, v)) return true;
      }
      return false;
  }
}

}  // namespace qvnx::directory
