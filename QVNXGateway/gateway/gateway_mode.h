#pragma once
// The mode of the connector service: Exchange mode ("QuorvaneEX", the initial mode) or standalone mode
// ("QuorvaneSV"). The connector logon chooses it once by the service name, on the service thread before
// any worker runs; afterwards it is only read, from any thread.

#include <string>
#include <string_view>

struct GatewayMode {
  const char* ServiceName;    // also the event source name
  const char* DisplayName;    // %1 of the service events
  const char* LogNamePrefix;  // names the result log files
  bool ExchangeMode;

  // "SYSTEM\CurrentControlSet\Services\<ServiceName>\Parameters" (and \Preferences, \Configuration).
  std::string ParametersKey() const;
  std::string PreferencesKey() const;
  std::string ConfigurationKey() const;
};

extern const GatewayMode kExchangeMode;
extern const GatewayMode kStandaloneMode;

// The mode in force: kExchangeMode until SelectGatewayMode chose standalone mode.
const GatewayMode& GetGatewayMode();
bool IsExchangeMode();

// Standalone mode when `serviceName` is "QuorvaneSV" (any case); every other name is Exchange mode.
const GatewayMode& GatewayModeForService(std::string_view serviceName);
// Switches the mode data to the mode of `serviceName` and returns it.
const GatewayMode& SelectGatewayMode(std::string_view serviceName);
