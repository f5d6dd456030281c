/*
 * Splits an address space value into its parts and joins parts back into a value. The parser cuts
 * at the first colon and then at the first semicolon after it, so an address may itself hold
 * colons.
 */
#include "common/config/address_space_entry.h"

namespace config {

namespace {

constexpr std::string_view kLocal = "Local:";

}  // namespace

AddressSpaceEntry ParseAddressSpaceEntry(std::string_view value) {
  AddressSpaceEntry entry;
  // "Local:" alone (nothing after it) is read as the type "Local" with no address.
  if (value.size() > kLocal.size() && value.starts_with(kLocal)) {
    entry.local = true;
    value.remove_prefix(kLocal.size());
  }
  const size_t colon = value.find(':');
  // The local flag may already be set here: "Local:SMTP" gives local true with an empty type,
  // because no colon is left after the prefix.
  if (colon == std::string_view::npos || colon == 0) return entry;
  entry.type.assign(value.substr(0, colon));
  const std::string_view rest = value.substr(colon + 1);
  const size_t semicolon = rest.find(';');
  if (semicolon != std::string_view::npos) {
    entry.address.emplace(rest.substr(0, semicolon));
    entry.cost.assign(rest.substr(semicolon + 1));
  }
  return entry;
}

std::string FormatAddressSpaceEntry(bool local, std::string_view type, std::string_view address,
                                    std::string_view cost) {
  std::string value = local ? std::string(kLocal) : std::string();
  value.append(type).append(":").append(address).append(";").append(cost);
  return value;
}

}  // namespace config
