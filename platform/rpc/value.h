#pragma once
// The values that cross the RPC layer: the Automation types the local server's interfaces use. A text
// (BSTR) is a Windows-1252 std::string inside the programs and UTF-8 on the wire; a number (long, or an
// int passed by value) is a 32-bit signed integer. A null text arrives as an empty one.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace qvnx::rpc {

using Value = std::variant<int32_t, std::string>;
using Values = std::vector<Value>;

inline bool IsText(const Value& v) { return std::holds_alternative<std::string>(v); }
inline bool IsNumber(const Value& v) { return std::holds_alternative<int32_t>(v); }

}  // namespace qvnx::rpc
