#pragma once
// The connector's directory object (class mailGateway in the routing group's Connections container)
// and the settings carried from a removed connector object into the next one installed in the same
// process.

#include <string>
#include <vector>

#include "GwInstall/directory_names.h"
#include "platform/base/hresult.h"

namespace gwinstall {

struct SavedGatewaySettings {
  std::string config_text;                // empty: none saved
  std::vector<std::string> address_list;  // AddressSpaceEntry texts
};
// The process-wide saved settings (filled by LoadGatewaySettings, kept by InstallService).
SavedGatewaySettings& SavedSettings();

// `n` without `root`: each operation reads the root domain name first and fails with its result.
[[nodiscard]] HRESULT GatewayObjectExists(ExchangeNames n, const std::string& name);
[[nodiscard]] HRESULT DeleteGatewayObject(ExchangeNames n, const std::string& name);
// Fills SavedSettings() from an existing object; true when delivEITs was read.
bool LoadGatewaySettings(ExchangeNames n, const std::string& name);

// An address space entry rewritten for another address type ("Local:" mark, address and cost kept).
std::string RewriteAddressSpaceEntry(const std::string& entry, const std::string& address_type);
// The ConnectorConfig text of a new connector.
std::string BuildDefaultConnectorConfig(const std::string& server, const std::string& program_directory);

// The full names of the server's private stores (each storage group's msExchPrivateMDB objects).
[[nodiscard]] HRESULT FindPrivateStores(ExchangeNames n, std::vector<std::string>& stores);

[[nodiscard]] HRESULT CreateGatewayObject(ExchangeNames n, const std::string& display_name, const std::string& name,
                            const std::string& config_text, const std::vector<std::string>& address_list,
                            bool can_preserve_dns);

}  // namespace gwinstall
