// Search filters from callers ("anr=..." lookups, dialogs, the utility), as the in-memory directory
// parses, expands and matches them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/base/strings.h"
#include "platform/directory/filter.h"

using namespace qvnx::directory;

namespace {

// A fixed entry: every attribute but those beginning with "x" holds its own name and a few texts.
std::vector<std::string> EntryValues(const std::string& attribute) {
  if (!attribute.empty() && (attribute[0] == 'x' || attribute[0] == 'X')) return {};
  return {attribute, "Pager One", "pager1@quorvane.test", "*(5551234)\\"};
}

// Whether an equality or substring term on "anr" (any case) is left in the tree.
bool HoldsAnrTerm(const FilterNode& node) {
  const bool term = node.kind == FilterNode::Kind::kEquality || node.kind == FilterNode::Kind::kSubstring;
  if (term && qvnx::base::EqualsNoCase(node.attribute, "anr")) return true;
  for (const FilterNode& child : node.children) {
    if (HoldsAnrTerm(child)) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  FilterNode node;
  if (!ParseFilter(text, node)) return 0;

  // The written filter reads back to a tree that matches the same entries, and writing is then stable.
  const std::string written = FormatFilter(node);
  FilterNode again;
  FUZZ_CHECK(ParseFilter(written, again));
  FUZZ_CHECK(FormatFilter(again) == written);
  FUZZ_CHECK(MatchFilter(node, EntryValues) == MatchFilter(again, EntryValues));

  // The expanded form is a filter too, and holds no "anr" term.
  ExpandAnr(node);
  const std::string expanded = FormatFilter(node);
  FilterNode reread;
  FUZZ_CHECK(ParseFilter(expanded, reread));
  FUZZ_CHECK(!HoldsAnrTerm(node));
  MatchFilter(node, EntryValues);
  return 0;
}
