/*
 * Translates between property tags and their names by linear search of a table expanded at compile
 * time from QVNX_MAPI_PROP_TAGS.
 */
#include <array>

#include "platform/base/strings.h"
#include "platform/mapi/prop_tags.h"

namespace qvnx::mapi {

namespace {

struct NamedTag {
  std::string_view name;
  PropTag tag;
};

#define QVNX_MAPI_NAME_ENTRY(name, value) NamedTag{#name, value},
constexpr NamedTag kTags[] = {QVNX_MAPI_PROP_TAGS(QVNX_MAPI_NAME_ENTRY)};
#undef QVNX_MAPI_NAME_ENTRY

}  // namespace

std::optional<std::string_view> PropTagName(PropTag tag) {
  // The type must match too: 0x0037001E gives PR_SUBJECT, 0x00370102 gives nullopt.
  for (const NamedTag& t : kTags)
    if (t.tag == tag) return t.name;
  return std::nullopt;
}

std::optional<PropTag> PropTagByName(std::string_view name) {
  for (const NamedTag& t : kTags)
    if (base::EqualsNoCase(t.name, name)) return t.tag;
  return std::nullopt;
}

}  // namespace qvnx::mapi
