#pragma once
// GUIDs of the client data files: 16 bytes in the memory layout of a GUID (the first three fields
// little-endian), as objectGUID values come from the directory, and their registry text form.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using Guid = std::array<uint8_t, 16>;

// A new random GUID (version 4).
Guid NewRandomGuid();

// The 16 bytes of an octet value; false (and `out` untouched) for another length.
bool GuidFromBytes(std::string_view bytes, Guid& out);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper-case hexadecimal, 38 characters.
std::string GuidText(const Guid& guid);

inline bool IsNullGuid(const Guid& guid) { return guid == Guid{}; }
