#pragma once
// The file format of one hive: a JSON document
//   {"format": "qvnx-registry 1", "root": KEY}
//   KEY   = {"name": "...", "values": [VALUE...], "keys": [KEY...]}
//   VALUE = {"name": "...", "type": "REG_SZ" | "REG_EXPAND_SZ", "data": "text"}
//         | {"name": "...", "type": "REG_DWORD", "data": 1234}
//         | {"name": "...", "type": "REG_MULTI_SZ", "data": ["one", "two"]}
//         | {"name": "...", "type": "REG_BINARY", "data": "0a1bff"}
//         | {"name": "...", "type": 11, "hex": "..."}   (any other type, or data that does not fit the
//                                                        readable form of its type, kept byte for byte)
// Names and texts are stored as UTF-8 (converted from and to Windows-1252), so the files can be read and
// diffed by people; the conversion is lossless for every byte.

#include <string>
#include <string_view>

#include "platform/registry/key_tree.h"

namespace qvnx::registry::detail {

std::string SerializeHive(const KeyNode& root);

// Parses a hive file into `root` (replaced). False when the text is not a hive file; `root` is then
// left empty.
bool ParseHive(std::string_view text, KeyNode& root);

}  // namespace qvnx::registry::detail
