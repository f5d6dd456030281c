#pragma once
// The "DsObjectNames" clipboard format of the directory administration tree: the selected objects'
// directory paths and classes. Layout (little-endian): the name space class id (16 bytes), the
// object count (4), then per object four 32-bit fields (flags, provider flags, offset of the name,
// offset of the class), then the texts as terminated UTF-16 strings at their offsets (counted from
// the start of the block).

#include <cstdint>
#include <string>
#include <vector>

#include "platform/com/guid.h"

namespace qvnx::console {

struct DsObject {
  std::string path;        // "LDAP://CN=Users,DC=quorvane,DC=test" (Windows-1252)
  std::string class_name;  // "container", "organizationalUnit", "contact", ...
};

std::vector<uint8_t> EncodeDsObjectNames(const GUID& name_space, const std::vector<DsObject>& objects);
// False for a block that is too short or whose offsets point outside it.
[[nodiscard]] bool DecodeDsObjectNames(const std::vector<uint8_t>& block, std::vector<DsObject>& objects);

}  // namespace qvnx::console
