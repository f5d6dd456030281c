#pragma once
// Search filters (RFC 4515): escaping and building of filters from outside values, a parser into a
// tree, the ambiguous-name ("anr") expansion, writing a tree back, and matching a tree against an
// entry (for the in-memory directory). Values inside the tree are unescaped Windows-1252 texts.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qvnx::directory {

// Filters built from outside values; `attribute` is a plain name chosen by the caller.
std::string EqualityFilter(std::string_view attribute, std::string_view value);  // (a=v)
std::string PrefixFilter(std::string_view attribute, std::string_view value);    // (a=v*)
std::string AnrFilter(std::string_view value);                                   // (anr=v)
std::string AndFilter(const std::vector<std::string>& parts);                    // (&p1p2...)

struct FilterNode {
  enum class Kind { kAnd, kOr, kNot, kEquality, kSubstring, kPresent, kGreaterOrEqual, kLessOrEqual, kApprox };
  Kind kind = Kind::kPresent;
  std::string attribute;
  std::string value;               // kEquality, kGreaterOrEqual, kLessOrEqual, kApprox
  std::string initial;             // kSubstring: text before the first "*" ("" when none)
  std::vector<std::string> any;    // kSubstring: the pieces between stars
  std::string final_part;          // kSubstring: text after the last "*" ("" when none)
  std::vector<FilterNode> children;  // kAnd, kOr, kNot (one child)
};

// Parses a filter; the outer parentheses may be left out ("anr=x"). False when it does not parse.
[[nodiscard]] bool ParseFilter(std::string_view text, FilterNode& out);
// Writes the tree back, every value escaped.
std::string FormatFilter(const FilterNode& node);

// Replaces every (anr=value) by an OR of prefix matches over the naming attributes (displayName,
// givenName, sn, cn, mailNickname, sAMAccountName, proxyAddresses, physicalDeliveryOfficeName) and an
// equality on legacyExchangeDN; a value with a blank also matches "given-name surname" both ways
// round; a value that begins with "=" asks for equality everywhere.
void ExpandAnr(FilterNode& node);

// Matching, for the in-memory directory. `values_of` gives the text of every value of an attribute
// (empty when absent); texts compare without regard to ASCII case.
using ValuesOf = std::function<std::vector<std::string>(const std::string& attribute)>;
bool MatchFilter(const FilterNode& node, const ValuesOf& values_of);

}  // namespace qvnx::directory
