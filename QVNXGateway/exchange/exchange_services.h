#pragma once
// The check that Exchange is there before the gateway logon. The three Exchange services
// ("MSExchangeSA", "MSExchangeMTA", "MSExchangeIS") are stood in for by the gateway message store: they
// count as running when the store's directory exists and its MTS-IN and MTS-OUT folders can be opened,
// else as stopped. The store is not created by the check.

#include <cstdint>
#include <string>

#include "platform/base/hresult.h"

inline constexpr uint32_t kServiceStopped = 1;
inline constexpr uint32_t kServiceRunning = 4;

// The state of an Exchange service (one of the three) on `machine` (HomeDSA); ERROR_SUCCESS and the
// state in `state`. The store is on this computer whatever the name.
uint32_t GetExchangeServiceState(const std::string& machine, const std::string& service, uint32_t& state);

// E_FAIL (noted for the start-up's event) at the first of the three services that is not running.
[[nodiscard]] HRESULT CheckExchangeServiceStates(const std::string& server);

// HomeDSA of the service's Parameters (REG_SZ; else E_FAIL, noted), then CheckExchangeServiceStates.
[[nodiscard]] HRESULT CheckExchangeServices(const std::string& serviceName);
