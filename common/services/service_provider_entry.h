#pragma once
// One service provider of the connector: its access methods and the values that devices of the
// provider copy into their own records. Texts are Windows-1252 strings.

#include <cstdint>
#include <string>

struct ServiceProviderEntry {
  int16_t Id = 0;                    // 1..32000 when given by CServiceList::NextFreeId; saved only when > 0
  int16_t DefaultMaxLength = 0;      // default maximum message length of the provider's devices
  int32_t MaxPages = 0;              // maximum pages per message
  std::string Name;                  // shown in the lists, stored in the devices' records
  std::string CommSettings = "300";  // of a plain (legacy) access list, baud rate first
  std::string DtmfPauseAfterDial = "8";  // seconds
  std::string DtmfPauseAfterPin = "2";   // seconds
  std::string AccessList;                // access entries joined by ";", or a plain phone number
  std::string ServiceType = "0";         // "1" alphanumeric, "0" numeric
  std::string Password;                  // TAP password of a plain access list
  std::string DtmfSeparator = "*";

  bool operator==(const ServiceProviderEntry&) const = default;
};
