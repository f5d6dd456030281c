/*
 * Turns routingList values into an address space and back, and a directory time stamp into local
 * text. Addresses and costs are two lists paired by index, so whoever changes one has to change
 * the other in step. Type and scope belong to the whole space, not to a single value.
 */
#include "QVNXAdmin/gateway_text.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "common/config/address_space_entry.h"
#include "platform/base/strings.h"

namespace qvnxadmin {

AddressSpace ParseAddressSpace(const std::vector<std::string>& values) {
  AddressSpace space;
  // The default "*" and its cost have to go, or they would stand before the values read.
  space.Addresses.clear();
  space.Costs.clear();
  for (const std::string& value : values) {
    const config::AddressSpaceEntry entry = config::ParseAddressSpaceEntry(value);
    // One local value makes the whole space local, even a value that is skipped below for having
    // no type.
    if (entry.local) space.Scope = 1;
    if (entry.type.empty()) continue;
    // The last type wins, even from an entry without an address.
    space.AddressType = entry.type;
    if (!entry.address) continue;
    space.Addresses.push_back(entry.address->empty() ? "*" : *entry.address);
    space.Costs.push_back(entry.cost.empty() ? 1 : qvnx::base::AtoI32(entry.cost));
  }
  if (space.Addresses.empty()) {
    // Only the type and the pairs are reset; a Scope of 1 found above stays.
    space.AddressType.clear();
    space.Addresses = {"*"};
    space.Costs = {1};
  }
  return space;
}

// A row listed twice is written once: the directory refuses a value given twice, and would refuse the
// whole address space with it.
std::vector<std::string> BuildAddressSpace(const AddressSpace& space) {
  std::vector<std::string> values;
  for (size_t i = 0; i < space.Addresses.size() && i < space.Costs.size(); ++i) {
    std::string value = config::FormatAddressSpaceEntry(space.Scope == 1, space.AddressType, space.Addresses[i],
                                                        std::to_string(space.Costs[i]));
    if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(std::move(value));
  }
  return values;
}

std::string FormatModifyTime(const std::string& generalized_time) {
  std::tm utc{};
  // Fifteen characters are the fourteen digits and at least one more, such as the "Z".
  if (generalized_time.size() < 15 ||
      std::sscanf(generalized_time.c_str(), "%4d%2d%2d%2d%2d%2d", &utc.tm_year, &utc.tm_mon, &utc.tm_mday,
                  &utc.tm_hour, &utc.tm_min, &utc.tm_sec) != 6) {
    return "Unknown";
  }
  // tm counts years from 1900 and months from 0, so December 2026 becomes 126 and 11.
  utc.tm_year -= 1900;
  utc.tm_mon -= 1;
  const time_t t = timegm(&utc);
  std::tm local{};
  if (t == static_cast<time_t>(-1) || localtime_r(&t, &local) == nullptr) return "Unknown";
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int h12 = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
  char text[48];
  std::snprintf(text, sizeof text, "%d/%d/%d %d:%02d %s", local.tm_mon + 1, local.tm_mday, local.tm_year + 1900, h12,
                local.tm_min, local.tm_hour < 12 ? "AM" : "PM");
  return text;
}

}  // namespace qvnxadmin
