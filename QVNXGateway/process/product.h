#pragma once
// Names and version of the connector program.

namespace product {

inline constexpr const char* kVersion = "10.0";
inline constexpr const char* kExchangeServiceName = "QuorvaneEX";
inline constexpr const char* kStandaloneServiceName = "QuorvaneSV";
inline constexpr const char* kExchangeDisplayName = "Quorvane/ex";
inline constexpr const char* kStandaloneDisplayName = "Quorvane/sv";

}  // namespace product
