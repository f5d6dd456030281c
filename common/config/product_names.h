#pragma once
// The product's names and versions, defined once for the connector program, the setup, the snap-ins and
// the console: the two services, their display names, and the provider and version the snap-ins' about
// boxes show.

namespace product {

inline constexpr const char* kVersion = "10.0";  // of the connector program
inline constexpr const char* kExchangeServiceName = "QuorvaneEX";
inline constexpr const char* kStandaloneServiceName = "QuorvaneSV";
inline constexpr const char* kExchangeDisplayName = "Quorvane/ex";
inline constexpr const char* kStandaloneDisplayName = "Quorvane/sv";

inline constexpr const char* kSnapinProvider = "Quorvane";
inline constexpr const char* kSnapinVersion = "7.0 Build 001";

}  // namespace product
