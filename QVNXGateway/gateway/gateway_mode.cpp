/*
 * Holds the two fixed mode records and a process-wide atomic pointer to the one in force.
 * SelectGatewayMode maps a service name to a record and stores its address; readers load that
 * pointer and take null as Exchange mode.
 */
#include "QVNXGateway/gateway/gateway_mode.h"

#include "QVNXGateway/process/process_state.h"
#include "common/config/product_names.h"
#include "platform/base/strings.h"
#include "platform/service/service_control.h"

using qvnx::service::ServiceKeyPath;

const GatewayMode kExchangeMode{product::kExchangeServiceName, product::kExchangeDisplayName, "QVNX", true};
const GatewayMode kStandaloneMode{product::kStandaloneServiceName, product::kStandaloneDisplayName, "QVSV", false};

std::string GatewayMode::ParametersKey() const { return ServiceKeyPath(ServiceName, "Parameters"); }
std::string GatewayMode::PreferencesKey() const { return ServiceKeyPath(ServiceName, "Preferences"); }
std::string GatewayMode::ConfigurationKey() const { return ServiceKeyPath(ServiceName, "Configuration"); }

// No mode selected yet is Exchange mode, the mode of a fresh program.
const GatewayMode& GetGatewayMode() {
  const GatewayMode* mode = Process().gateway.mode.load();
  return mode != nullptr ? *mode : kExchangeMode;
}

bool IsExchangeMode() { return GetGatewayMode().ExchangeMode; }

const GatewayMode& GatewayModeForService(std::string_view serviceName) {
  return qvnx::base::EqualsNoCase(serviceName, product::kStandaloneServiceName) ? kStandaloneMode : kExchangeMode;
}

const GatewayMode& SelectGatewayMode(std::string_view serviceName) {
  const GatewayMode& mode = GatewayModeForService(serviceName);
  // The stored address stays valid for later readers because it is that of one of the two
  // namespace-scope records, not of a temporary.
  Process().gateway.mode.store(&mode);
  return mode;
}
