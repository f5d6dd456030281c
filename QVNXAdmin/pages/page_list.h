#pragma once
// The pages of a connector's property sheet, in sheet order: General, Service Providers, Modems,
// Logging, Notification, Reminders, Address Space. Each page class lives in its own file pair here and
// is built from the sheet's PageContext and the node's settings.

#include <memory>
#include <span>

#include "QVNXAdmin/gateway_config.h"
#include "QVNXAdmin/pages/connector_page.h"

namespace qvnxadmin {

using PageFactory = std::unique_ptr<ConnectorPage> (*)(const PageContext& context, GatewayConfig& config);

std::span<const PageFactory> ConnectorPageFactories();

}  // namespace qvnxadmin
